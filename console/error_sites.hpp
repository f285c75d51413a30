// Every place that raises a run-time error, with the location number its report shows.
// The numbers are fixed: a report read by a user can be traced back to one line of code.
#pragma once

namespace pk::site {

// Console
inline constexpr int kSetColorsForeground = 101;
inline constexpr int kSetColorsBackground = 102;
inline constexpr int kPlaceCursorRow = 103;
inline constexpr int kPlaceCursorColumn = 104;
inline constexpr int kCharacterCode = 105;

// Line input
inline constexpr int kRoundToInt16 = 201;

// Log file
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
