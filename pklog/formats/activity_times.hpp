// The times activity files write, read into seconds since 1970 in UTC: the XML formats' ISO 8601
// date-times, an activity site's "Jul 2, 2023, 8:01:37 AM" (UTC) and a watch maker's
// "2020-03-02 15:05:08" (local time), and durations as "00:36:26".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calendar/today_text.hpp"

namespace pk::pklog {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day);

// YYYY-MM-DDThh:mm:ss with an optional fraction and Z, +hh:mm or -hh:mm; without a zone, UTC (as
// GPX and TCX require). The fraction is kept.
std::optional<double> isoDateTime(std::string_view text);

// "Jul 2, 2023, 8:01:37 AM", in UTC.
std::optional<std::int64_t> siteDateTime(std::string_view text);

// "2020-03-02 15:05:08" in the local time zone (TZ), to UTC; an hour a clock
// change repeats as the C library's mktime settles it.
std::optional<std::int64_t> localDateTime(std::string_view text);

// "00:36:26", "36:26" or "1:02:03.5": seconds.
std::optional<double> clockDuration(std::string_view text);

// The local date (TZ) of a moment.
LocalDate localDateOf(std::int64_t utc);

}  // namespace pk::pklog
