// Which quantity a chart shows, numbered as the menu assigns them.
#pragma once

#include <cstdint>

namespace pk {

enum class Measure : std::int16_t { Miles = 1, Time = 2, Weight = 3, Health = 4 };

}  // namespace pk
