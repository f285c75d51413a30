// The places in the log that raise a run-time error, with the location number its report shows
// (the 300s; see console/console_sites.hpp for the ranges).
#pragma once

namespace pk::site {

inline constexpr int kLogOpenTwice = 301;
inline constexpr int kLogOpen = 302;
// A link planted in a shared directory by someone else, refused instead of followed.
inline constexpr int kLogOpenForeignLink = 304;
// Neither a regular file nor a device: a pipe or a socket named training.log.
inline constexpr int kLogOpenNotAFile = 306;
inline constexpr int kLogWriteDayNumber = 311;
inline constexpr int kLogWrite = 312;
inline constexpr int kLogWriteShort = 313;
inline constexpr int kLogWriteSync = 314;
// The log was replaced while it was open: the file the name now points to is opened in its place.
inline constexpr int kLogWriteReopen = 315;
// The log was replaced again after each write: the record cannot be said to be stored.
inline constexpr int kLogWriteReplaced = 316;
// Another year's values in the record could not be kept in their archive before the record was
// written over: nothing is written.
inline constexpr int kLogArchive = 317;
// The archive that was to keep them is the log itself, a link or a hard link to it: its record
// lock would be the one the entry holds, waited for without end.
inline constexpr int kLogArchiveIsLog = 318;
// The wait for a record that another program kept locked was given up (the break key, a
// terminating signal), in the log or in an archive: nothing was written.
inline constexpr int kLogWriteLocked = 319;
inline constexpr int kLogReadDayNumber = 321;
inline constexpr int kLogRead = 322;

}  // namespace pk::site
