// The places in the number rules that raise a run-time error, with the location number its
// report shows (the 200s; see console/console_sites.hpp for the ranges).
#pragma once

namespace pk::site {

inline constexpr int kRoundToInt16 = 201;

}  // namespace pk::site
