// The log's bytes built and read back field by field.
#include "tests/support/log_bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <utility>

#include <unistd.h>

#include <zlib.h>

namespace pk::test {

namespace {

// The mask keeps a negative value's two's complement bits: -1 is appended as FF FF, and 300
// (0x012C) as 2C 01. Shifting puts the low byte first whatever the host's own byte order.
void appendField(std::string& out, int value) {
  const auto bits = static_cast<std::uint16_t>(static_cast<unsigned>(value) & 0xFFFFu);
  out += static_cast<char>(bits & 0xFF);
  out += static_cast<char>(bits >> 8);
}

// Each byte passes through unsigned char so that a low byte of 0x80 or more does not spread sign
// bits over the high one; the last cast brings the sign back, FF FF giving -1. Both bytes must lie
// inside the record.
int fieldAt(std::string_view record, std::size_t at) {
  const auto low = static_cast<unsigned char>(record[at]);
  const auto high = static_cast<unsigned char>(record[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

}  // namespace

void PrintTo(const LogFields& fields, std::ostream* out) {
  *out << "{miles " << fields.miles << ", weight " << fields.weight << ", time " << fields.time
       << ", feel " << fields.feel << "}";
}

std::string fieldBytes(const LogFields& fields) {
  std::string bytes;
  for (int value : {fields.miles, fields.weight, fields.time, fields.feel})
    appendField(bytes, value);
  return bytes;
}

std::string recordBytes(const LogFields& fields) {
  std::string record = fieldBytes(fields);
  record.resize(kRecordBytes, '\0');
  return record;
}

namespace {

constexpr std::size_t kTimeAt = 16;
constexpr std::size_t kWriterAt = 92;
// The check fills the record's last four bytes, 124 to 127, and covers every byte before them.
constexpr std::size_t kCheckAt = 124;
// What writtenRecordBytes puts where the write time and writer go: all ones, a time before 1970
// that no program writes.
const std::string kWrittenHere(8, '\xFF');

void putLong(std::string& record, std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i)
    record[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t longAt(std::string_view record, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(record[at + i])} << (8 * i);
  return value;
}

// Reads the first kCheckAt bytes without looking at the length, so the record must hold at least
// 124.
std::uint32_t checkOf(std::string_view record) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(record.data()), static_cast<uInt>(kCheckAt)));
}

// Has to come after any change to bytes 0 to 123, since the check is computed over them as they
// stand.
void seal(std::string& record) {
  const std::uint32_t check = checkOf(record);
  for (std::size_t i = 0; i < 4; ++i)
    record[kCheckAt + i] = static_cast<char>((check >> (8 * i)) & 0xFF);
}

// Goes by the time field, not the writer, so a record whose writer withWriter has replaced still
// counts as written during the test.
bool isWrittenHere(std::string_view record) {
  return record.size() == kRecordBytes && record.substr(8, 4) == "PKYR" &&
         record.substr(kTimeAt, 8) == kWrittenHere;
}

// The first line of a file; empty when it cannot be read.
std::string firstLineOf(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return {};
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  std::string text = got ? line : "";
  // fgets keeps the newline, so it is cut here; a line without one comes through whole, because
  // find then gives npos.
  return text.substr(0, text.find('\n'));
}

// The test's clock window opens as each test starts.
std::time_t testStart = std::time(nullptr);

class TestStartClock : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { testStart = std::time(nullptr); }
};

// The flag exists for its initializer, which appends the listener during static initialization,
// before the tests run. The listener list takes ownership of the object, so nothing here deletes
// it.
const bool kClockListened = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestStartClock);
  return true;
}();

// How far past now a write time may lie: a record written again within the same second is
// marked a second after its previous write.
constexpr std::time_t kRewriteSeconds = 8;

}  // namespace

std::string stampedRecordBytes(const LogFields& fields, int year, std::optional<StampDay> began) {
  const StampDay since = began.value_or(todayByClock());
  // Eight field bytes, four of PKYR, the version, a zero and two year bytes end exactly at 16, so
  // growing to 88 leaves the write time at 16 zero. The start day's four bytes end at 92, where
  // the writer stays zero as well.
  std::string record = fieldBytes(fields) + "PKYR";
  record += '\x01';
  record += '\0';
  appendField(record, year);
  record.resize(88, '\0');
  appendField(record, since.year);
  appendField(record, since.day);
  record.resize(kRecordBytes, '\0');
  seal(record);
  return record;
}

// After the two replacements the check still belongs to the zero time and writer.
// settleWrittenHere puts real values in and seals the record again before logIs compares bytes.
std::string writtenRecordBytes(const LogFields& fields, int year, std::optional<StampDay> began) {
  std::string record = stampedRecordBytes(fields, year, began);
  record.replace(kTimeAt, 8, kWrittenHere);
  record.replace(kWriterAt, 8, kWrittenHere);
  return record;
}

// Replacing the placeholder writer turns off the identity check in settleWrittenHere; the given
// value is then compared as plain bytes. A partial record at the end of the log is left as it is.
std::string withWriter(std::string log, std::uint64_t writer) {
  for (std::size_t at = 0; at + kRecordBytes <= log.size(); at += kRecordBytes) {
    if (isWrittenHere(std::string_view(log).substr(at, kRecordBytes))) {
      putLong(log, at + kWriterAt, writer);
    }
  }
  return log;
}

std::uint64_t writerIdentity(uid_t user) {
  std::string source = firstLineOf("/etc/machine-id");
  if (source.empty()) source = firstLineOf("/var/lib/dbus/machine-id");
  if (source.empty()) {
    char name[256] = {};
    // The buffer starts as zeros and its last byte is kept out of the call, so the name ends in a
    // zero even when it was cut.
    if (gethostname(name, sizeof name - 1) == 0) source = name;
  }
  const std::string text = "pacekeeper writer\n" + source + "\n" + std::to_string(user);
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    // FNV-1a mixes the byte in before it multiplies. The cast keeps a byte of 0x80 or more from
    // being sign-extended into the hash's upper bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  // Zero stands for no writer in a record, so a hash that comes out as 0 becomes 1.
  return hash != 0 ? hash : 1;
}

std::string asWrittenHere(std::string log) {
  for (std::size_t at = 0; at + kRecordBytes <= log.size(); at += kRecordBytes) {
    const std::optional<WriteMarkSeen> mark =
        writeMarkOf(std::string_view(log).substr(at, kRecordBytes));
    // Unstamped records and stamped ones with a zero write time keep their bytes, so logIs
    // compares them exactly. The others get the placeholders, and their check is computed anew
    // when logIs settles them.
    if (mark && mark->time != 0) {
      log.replace(at + kTimeAt, 8, kWrittenHere);
      log.replace(at + kWriterAt, 8, kWrittenHere);
    }
  }
  return log;
}

std::optional<WriteMarkSeen> writeMarkOf(std::string_view record) {
  if (record.size() != kRecordBytes || record.substr(8, 4) != "PKYR") return std::nullopt;
  // The placeholder time reads back as -1, which is neither zero nor inside a test's window.
  return WriteMarkSeen{static_cast<std::int64_t>(longAt(record, kTimeAt)),
                       longAt(record, kWriterAt)};
}

std::string logOf(const std::vector<LogFields>& days) {
  std::string log;
  log.reserve(days.size() * kRecordBytes);
  for (const LogFields& fields : days)
    log += recordBytes(fields);
  return log;
}

namespace {

std::string withRecord(std::string log, int day, const std::string& record) {
  // Days count from 1. Writing day 3 to an empty log gives offset 256 and grows it to 384 bytes,
  // with days 1 and 2 left as zeros; a log already long enough keeps its length.
  const std::size_t at = static_cast<std::size_t>(day - 1) * kRecordBytes;
  if (log.size() < at + kRecordBytes) log.resize(at + kRecordBytes, '\0');
  log.replace(at, kRecordBytes, record);
  return log;
}

}  // namespace

std::string withDay(std::string log, int day, const LogFields& fields) {
  return withRecord(std::move(log), day, recordBytes(fields));
}

// The record before each month's first, by the diary's calendar.
constexpr int kMonthStarts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

StampDay todayByClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // February 29th comes out as 60, March 1st's record, as in the diary.
  return StampDay{local.tm_year + 1900, kMonthStarts[local.tm_mon] + local.tm_mday};
}

std::string isoDateOfRecord(int year, int day) {
  int month = 1;
  // Stops at the first month whose end reaches the day: for 60, the ends 31 and 59 fall short and
  // 90 does not, so the month is 3 and the day 60 - 59 = 1, March 1st. The table's last entry,
  // 365, bounds the loop, so the day must not exceed it.
  while (kMonthStarts[month] < day)
    ++month;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day - kMonthStarts[month - 1]);
  return text;
}

int entryYearToday(int day) {
  const StampDay today = todayByClock();
  // With March 1st, 2026 (record 60) as today, day 60 gets 2026 and day 61 gets 2025.
  return day <= today.day ? today.year : today.year - 1;
}

std::string diaryRecordBytes(int day, const LogFields& fields) {
  // No start day is passed, so the record says that the log's stamps began today.
  return writtenRecordBytes(fields, entryYearToday(day));
}

std::string withDiaryEntry(std::string log, int day, const LogFields& fields) {
  return withRecord(std::move(log), day, diaryRecordBytes(day, fields));
}

std::optional<std::string> recordOf(std::string_view log, int day) {
  const std::size_t at = static_cast<std::size_t>(day - 1) * kRecordBytes;
  // The offset of a day below 1 wraps around as an unsigned number, but the day is tested first,
  // so that offset is never used.
  if (day < 1 || log.size() < at + kRecordBytes) return std::nullopt;
  return std::string(log.substr(at, kRecordBytes));
}

std::optional<LogFields> fieldsOf(std::string_view log, int day) {
  const std::optional<std::string> record = recordOf(log, day);
  if (!record) return std::nullopt;
  return LogFields{fieldAt(*record, 0), fieldAt(*record, 2), fieldAt(*record, 4),
                   fieldAt(*record, 6)};
}

namespace {

// `expected` with the write marks of its records written during the test taken from `log`,
// once each is found to lie within the window and to be this writer's; a failure names the day.
::testing::AssertionResult settleWrittenHere(std::string_view log, std::string& expected) {
  const std::time_t latest = std::time(nullptr) + kRewriteSeconds;
  for (std::size_t at = 0; at + kRecordBytes <= expected.size(); at += kRecordBytes) {
    std::string record = expected.substr(at, kRecordBytes);
    // Records without the placeholder time stay as they were given, for logIs to compare byte for
    // byte.
    if (!isWrittenHere(record)) continue;
    const std::size_t day = at / kRecordBytes + 1;
    if (log.size() < at + kRecordBytes) {
      return ::testing::AssertionFailure() << "day " << day << " is not in the log";
    }
    const std::optional<WriteMarkSeen> mark = writeMarkOf(log.substr(at, kRecordBytes));
    if (!mark) return ::testing::AssertionFailure() << "day " << day << " is not stamped";
    if (mark->time < testStart || mark->time > latest) {
      return ::testing::AssertionFailure()
             << "day " << day << " was written at " << mark->time << ", outside the test's "
             << testStart << " to " << latest;
    }
    if (record.substr(kWriterAt, 8) == kWrittenHere) {
      if (mark->writer != writerIdentity()) {
        return ::testing::AssertionFailure()
               << "day " << day << " names writer " << mark->writer << ", not " << writerIdentity();
      }
      putLong(record, kWriterAt, mark->writer);
    }
    putLong(record, kTimeAt, static_cast<std::uint64_t>(mark->time));
    // Sealed once both values are in, so the log's own check is tested too: logIs compares it with
    // one computed here over the expected bytes.
    seal(record);
    expected.replace(at, kRecordBytes, record);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult logIs(const std::optional<std::string>& log, std::string_view written) {
  if (!log) return ::testing::AssertionFailure() << kLogName << " does not exist";
  std::string expected(written);
  if (::testing::AssertionResult settled = settleWrittenHere(*log, expected); !settled) {
    return settled;
  }
  // The shared length is compared before the sizes, so a wrong byte is reported by its place even
  // when the lengths differ too: byte 300 is day 3, offset 44.
  const std::size_t common = std::min(log->size(), expected.size());
  for (std::size_t at = 0; at < common; ++at) {
    if ((*log)[at] != expected[at]) {
      return ::testing::AssertionFailure()
             << "byte " << at << " (day " << at / kRecordBytes + 1 << ", offset "
             << at % kRecordBytes << ") is " << int(static_cast<unsigned char>((*log)[at]))
             << ", expected " << int(static_cast<unsigned char>(expected[at]));
    }
  }
  if (log->size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "the log holds " << log->size() << " bytes, expected " << expected.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pk::test
