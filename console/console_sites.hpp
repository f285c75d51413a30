// The places in the console that raise a run-time error, with the location number its report
// shows. The numbers are fixed: a report read by a user can be traced back to one line of code.
// Each room owns one range: 100s the console, 200s the number rules, 300s the log.
#pragma once

namespace pk::site {

inline constexpr int kSetColorsForeground = 101;
inline constexpr int kSetColorsBackground = 102;
inline constexpr int kPlaceCursorRow = 103;
inline constexpr int kPlaceCursorColumn = 104;
inline constexpr int kCharacterCode = 105;

}  // namespace pk::site
