// Date-times parsed by hand, field by field: each form is fixed, and a library's strptime would
// read the month names of the user's locale rather than the file's English ones.
#include "pklog/formats/activity_times.hpp"

#include <cctype>
#include <ctime>
#include <string>

namespace pk::pklog {

namespace {

// Reads `count` or more digits (up to `most`) at `at`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count,
                          std::size_t most) {
  // On failure `at` stays where it was. Digits beyond `most` are left for the caller: with 1 to 2
  // allowed, "123" gives 12 and `at` stops at the 3. The callers here allow at most six digits,
  // which keeps the value within an int.
  std::size_t n = 0;
  int value = 0;
  while (at + n < text.size() && n < most &&
         std::isdigit(static_cast<unsigned char>(text[at + n]))) {
    value = value * 10 + (text[at + n] - '0');
    ++n;
  }
  if (n < count) return std::nullopt;
  at += n;
  return value;
}

// Moves `at` only on a match, so a caller can try one character after another or ignore the result
// where the character is optional.
bool take(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// ".5" after a number of seconds: its fraction, or none for a point without digits; 0 without
// a point.
std::optional<double> fractionAt(std::string_view text, std::size_t& at) {
  double fraction = 0;
  if (!take(text, at, '.')) return fraction;
  double scale = 0.1;
  const std::size_t first = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    fraction += (text[at] - '0') * scale;
    scale /= 10;
    ++at;
  }
  if (at == first) return std::nullopt;
  return fraction;
}

// The fields as they were read, not yet checked for range; validDate and validTime do that later.
struct Civil {
  int year, month, day, hour, minute, second;
};

// "YYYY-MM-DD", one of `between`, "hh:mm:ss": the ISO form and the watch maker's.
std::optional<Civil> civilAt(std::string_view text, std::size_t& at, std::string_view between) {
  Civil c{};
  // Reads a field of exactly `width` digits, so "2026-3-14" is refused. An `after` of 0 means that
  // no separator is taken, which leaves the character after the day to the check against
  // `between`.
  const auto field = [&](int& into, std::size_t width, char after) {
    const auto value = digits(text, at, width, width);
    if (!value || (after != 0 && !take(text, at, after))) return false;
    into = *value;
    return true;
  };
  if (!field(c.year, 4, '-') || !field(c.month, 2, '-') || !field(c.day, 2, 0)) return std::nullopt;
  if (at >= text.size() || between.find(text[at]) == std::string_view::npos) return std::nullopt;
  ++at;
  if (!field(c.hour, 2, ':') || !field(c.minute, 2, ':') || !field(c.second, 2, 0)) {
    return std::nullopt;
  }
  return c;
}

bool validDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table. February has 29 there, so that day 29
  // reaches the leap year test below: 2000 passes it, 1900 does not.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day <= 28 || leap;
}

bool validTime(int hour, int minute, int second) {
  // A leap second's 60 is read as the next second's 0, as the sum of seconds makes it.
  return hour <= 23 && minute <= 59 && second <= 60;
}

std::optional<std::int64_t> utcOf(int year, int month, int day, int hour, int minute, int second) {
  if (!validDate(year, month, day) || !validTime(hour, minute, second)) return std::nullopt;
  // daysFromCivil returns 64 bits, so the product does not overflow an int. A time of 23:59:60
  // adds 86400 seconds, which is midnight of the next day.
  return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

std::int64_t daysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil: eras of 400 years from March 1st.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Division truncates towards zero, so a negative year is shifted by 399 first to round down to
  // its era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Counts days from March 1st, which puts a leap day at the end of the year. For 1970-01-01, y is
  // 1969, era 4, yoe 369 and doy 306, so doe is 135080; 4 * 146097 + 135080 - 719468 gives 0, the
  // epoch.
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<double> isoDateTime(std::string_view text) {
  std::size_t at = 0;
  const std::optional<Civil> c = civilAt(text, at, "Tt ");
  if (!c) return std::nullopt;
  const std::optional<double> fraction = fractionAt(text, at);
  if (!fraction) return std::nullopt;
  int offset = 0;
  // Taking the letter is all there is to do, as the offset is already 0. A text with neither a
  // letter nor an offset is read as UTC too.
  if (take(text, at, 'Z') || take(text, at, 'z')) {
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at++] == '-' ? -1 : 1;
    const auto hours = digits(text, at, 2, 2);
    if (!hours) return std::nullopt;
    // The result is ignored because the colon is optional: "+05:30" and "+0530" both give 19800
    // seconds.
    take(text, at, ':');
    const auto minutes = digits(text, at, 2, 2);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    offset = sign * (*hours * 3600 + *minutes * 60);
  }
  if (at != text.size()) return std::nullopt;
  const auto utc = utcOf(c->year, c->month, c->day, c->hour, c->minute, c->second);
  if (!utc) return std::nullopt;
  // The offset is how far local time is ahead of UTC, so it is subtracted: 12:00:00+05:30 becomes
  // 06:30:00 UTC.
  return static_cast<double>(*utc - offset) + *fraction;
}

// Reads the form "Mar 14, 2026, 7:05:09 PM" and takes it as UTC, unlike localDateTime below. The
// month and the AM or PM must match in case, and nothing may follow them.
std::optional<std::int64_t> siteDateTime(std::string_view text) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (text.size() < 4) return std::nullopt;
  int month = 0;
  for (int m = 0; m < 12; ++m)
    if (text.substr(0, 3) == kMonths[m]) month = m + 1;
  std::size_t at = 3;
  if (month == 0 || !take(text, at, ' ')) return std::nullopt;
  const auto day = digits(text, at, 1, 2);
  if (!day || !take(text, at, ',') || !take(text, at, ' ')) return std::nullopt;
  const auto year = digits(text, at, 4, 4);
  if (!year || !take(text, at, ',') || !take(text, at, ' ')) return std::nullopt;
  auto hour = digits(text, at, 1, 2);
  if (!hour || !take(text, at, ':')) return std::nullopt;
  const auto minute = digits(text, at, 2, 2);
  if (!minute || !take(text, at, ':')) return std::nullopt;
  const auto second = digits(text, at, 2, 2);
  if (!second || !take(text, at, ' ')) return std::nullopt;
  const std::string_view half = text.substr(at);
  if ((half != "AM" && half != "PM") || *hour < 1 || *hour > 12) return std::nullopt;
  // The remainder turns 12 into 0 before the half is added: 12 AM gives 0, 12 PM gives 12 and 7 PM
  // gives 19.
  const int hour24 = *hour % 12 + (half == "PM" ? 12 : 0);
  return utcOf(*year, month, *day, hour24, *minute, *second);
}

std::optional<std::int64_t> localDateTime(std::string_view text) {
  std::size_t at = 0;
  const std::optional<Civil> c = civilAt(text, at, " ");
  if (!c || at != text.size()) return std::nullopt;
  // Checked beforehand because mktime normalises fields that are out of range: February 30 would
  // quietly become a day in March.
  if (!validDate(c->year, c->month, c->day) || !validTime(c->hour, c->minute, c->second)) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = c->year - 1900;
  local.tm_mon = c->month - 1;
  local.tm_mday = c->day;
  local.tm_hour = c->hour;
  local.tm_min = c->minute;
  local.tm_sec = c->second;
  // A negative value makes mktime work out for itself whether summer time holds at that date; 0
  // would claim standard time all year.
  local.tm_isdst = -1;
  const std::time_t utc = std::mktime(&local);
  return static_cast<std::int64_t>(utc);
}

// Each part multiplies what came before by 60: "1:02:03" goes 1, 62, 3723. Two or three parts are
// needed, so a bare "45" is refused. Parts are not held to 59, so "90:00" is 5400 seconds.
std::optional<double> clockDuration(std::string_view text) {
  std::size_t at = 0;
  double seconds = 0;
  int parts = 0;
  for (;;) {
    const auto part = digits(text, at, 1, 6);
    if (!part) return std::nullopt;
    seconds = seconds * 60 + *part;
    ++parts;
    if (!take(text, at, ':')) break;
    // A colon after the third part would start a fourth, which no duration here has.
    if (parts == 3) return std::nullopt;
  }
  const std::optional<double> fraction = fractionAt(text, at);
  if (!fraction || parts < 2 || at != text.size()) return std::nullopt;
  return seconds + *fraction;
}

// The date depends on the process's time zone: moment 0 is 1970-01-01 in UTC but 1969-12-31 in New
// York. localtime_r fills the caller's own struct, where localtime would use a shared one.
LocalDate localDateOf(std::int64_t utc) {
  const auto moment = static_cast<std::time_t>(utc);
  std::tm local{};
  localtime_r(&moment, &local);
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace pk::pklog
