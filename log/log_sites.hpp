// The places in the log that raise a run-time error, with the location number its report shows
// (the 300s; see console/console_sites.hpp for the ranges).
#pragma once

namespace pk::site {

inline constexpr int kLogOpenTwice = 301;
inline constexpr int kLogOpen = 302;
inline constexpr int kLogOpenDirectorySync = 303;
inline constexpr int kLogOpenDirectory = 305;
inline constexpr int kLogWriteDayNumber = 311;
inline constexpr int kLogWrite = 312;
inline constexpr int kLogWriteShort = 313;
inline constexpr int kLogWriteSync = 314;
inline constexpr int kLogReadDayNumber = 321;
inline constexpr int kLogRead = 322;

}  // namespace pk::site
