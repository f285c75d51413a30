// The FIT reader: real watch files against what their own bytes and totals give, made-up files
// for each part of the format (byte orders, compressed timestamps, developer fields, several
// sessions, chained files) and for each kind of damage, which is refused by name with nothing
// read; and memory that stays flat however long the stream.
#include "pklog/formats/fit_reader.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "pklog/basics/pklog_error.hpp"
#include "tests/pklog/fit_writer.hpp"
#include "tests/support/pieces_source.hpp"

namespace pk::pklog {
namespace {

using test::FitField;
using test::FitWriter;

// FIT counts its seconds from 1989-12-31T00:00:00Z; this is that instant in Unix seconds, to be
// added to a FIT time.
constexpr std::int64_t kFitEpoch = 631065600;
// Taken from the path this source was compiled under, so the samples must still lie beside it when
// the test runs.
const std::filesystem::path kSamples =
    std::filesystem::path(__FILE__).parent_path() / "samples/fit";

// A sample that can't be opened gives an empty string, which the checks that follow then fail on.
std::string sample(const std::string& name) {
  std::ifstream in(kSamples / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message's error, or "" when it reads.
std::string refusal(std::string_view bytes, const std::string& name = "in.fit") {
  // A text that reads gives "", which differs from each message expected below, so an unexpected
  // success fails its test as well.
  try {
    readFitActivities(bytes, name);
  } catch (const PklogError& error) {
    // Checked here for each refusal, so that the callers need to compare only the message. Being
    // an EXPECT, it still lets the message be returned.
    EXPECT_EQ(error.status, kDataStatus);
    return error.message;
  }
  return "";
}

// Every message of one global number in a FIT file's first file, each as its fields' whole values,
// read here straight through the bytes from the format's description.
using Message = std::map<int, std::uint64_t>;
// A second, deliberately plain decoder to hold the reader's results against. It checks no CRC,
// keeps raw numbers without scale or invalid markers, and stops at the end of the first file, so
// chained files are not seen.
std::vector<Message> messagesOf(std::string_view file, int global) {
  // The cast keeps bytes from 0x80 up from turning negative in the shifts below, and at() throws
  // when a length leads past the end.
  auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(file.at(at)); };
  struct Definition {
    bool big = false;
    int global = 0;
    std::vector<std::pair<int, int>> fields;  // number, size
    int developerSize = 0;
  };
  std::map<int, Definition> definitions;
  std::vector<Message> found;
  // The header's first byte is its own length, 12 or 14, so the records begin at that offset.
  std::size_t at = byte(0);
  // Bytes 4 to 7 hold the size of the records, low byte first. The end therefore leaves out the
  // two check bytes after them. The top byte is widened first, as shifting it by 24 could overflow
  // an int.
  const std::size_t end =
      at + (byte(4) | byte(5) << 8 | byte(6) << 16 | std::size_t{byte(7)} << 24);
  while (at < end) {
    const std::uint8_t header = byte(at++);
    int local = header & 0x0F;
    // The top bit marks a compressed timestamp header: the local type is then in bits 5 and 6, and
    // the low five bits are a time offset, which is ignored here. 0xA2, for example, is local type
    // 1 with offset 2.
    if ((header & 0x80) != 0) {
      local = (header >> 5) & 3;
    } else if ((header & 0x40) != 0) {
      // A definition has a reserved byte, the byte order (1 for big-endian), the global number in
      // that order and the field count: five bytes in all, then three for each field.
      Definition d;
      d.big = byte(at + 1) == 1;
      d.global = d.big ? byte(at + 2) << 8 | byte(at + 3) : byte(at + 2) | byte(at + 3) << 8;
      const int count = byte(at + 4);
      at += 5;
      // A field's third byte, its base type, is skipped: the values are only gathered as unsigned
      // bytes.
      for (int i = 0; i < count; ++i, at += 3)
        d.fields.emplace_back(byte(at), byte(at + 1));
      // Developer fields are listed after the ordinary ones under their own count. Only their
      // sizes matter, to step over their data later.
      if ((header & 0x20) != 0) {
        const int developer = byte(at++);
        for (int i = 0; i < developer; ++i, at += 3)
          d.developerSize += byte(at + 1);
      }
      // A later definition of the same local type replaces the earlier one, and the data that
      // follows is read by the new one.
      definitions[local] = d;
      continue;
    }
    // Throws if data comes before its definition, which ends the test instead of misreading the
    // rest.
    const Definition& d = definitions.at(local);
    Message message;
    for (const auto& [number, size] : d.fields) {
      std::uint64_t value = 0;
      for (int i = 0; i < size && i < 8; ++i) {
        // Builds the value from its lowest byte up, which is the last byte in big-endian data: 01
        // 02 gives 2, then 1 << 8, so 258. Of a field longer than eight bytes, such as text, only
        // the lowest eight are kept.
        value |= std::uint64_t{byte(at + (d.big ? size - 1 - i : i))} << (8 * i);
      }
      message[number] = value;
      // By the whole size, even when the value was capped at eight bytes; otherwise the next field
      // would start in the wrong place.
      at += size;
    }
    at += d.developerSize;
    // Tested only after the message has been walked through, as messages of other kinds must be
    // stepped over to find where the next one begins.
    if (d.global == global) found.push_back(message);
  }
  return found;
}

struct SampleCase {
  std::string file;
  Sport sport;  // as the samples' README says
  std::size_t sessions;
};

TEST(FitReaderSamples, SessionsAreWhatTheFilesBytesAndTotalsGive) {
  const SampleCase cases[] = {
      {"2013-02-06-12-11-14.fit", Sport::Run, 1},
      {"activity-small-fenix2-run.fit", Sport::Run, 1},  // 119 KiB: read across many buffers
      {"activity-settings.fit", Sport::Run, 1},          // a settings file chained after the run
      {"garmin-fenix-5-walk.fit", Sport::Walk, 1},
      {"2015-10-13-08-43-15.fit", Sport::Ride, 1},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = sample(c.file);
    // Given just the head, since that many bytes must be enough to recognise the format.
    EXPECT_TRUE(looksLikeFit(bytes.substr(0, kFitHeadSize)));
    const std::vector<Activity> read = readFitFile((kSamples / c.file).string(), c.file);
    ASSERT_EQ(read.size(), c.sessions);
    // Global number 18 is the session message, 19 the lap and 34 the activity. In a session, field
    // 2 is the start, 7 the elapsed time, 8 the timer time and 9 the distance.
    const std::vector<Message> sessions = messagesOf(bytes, 18);
    ASSERT_EQ(sessions.size(), c.sessions);
    const Activity& a = read[0];
    const Message& s = sessions[0];
    EXPECT_EQ(a.sport, c.sport);
    EXPECT_EQ(a.source, c.file);
    EXPECT_EQ(a.startUtc, kFitEpoch + static_cast<std::int64_t>(s.at(2)));
    // The file holds centimetres and milliseconds; dividing the raw integers in the same way makes
    // the results comparable to the last digit.
    EXPECT_DOUBLE_EQ(*a.metres, s.at(9) / 100.0);
    EXPECT_DOUBLE_EQ(*a.movingSeconds, s.at(8) / 1000.0);
    EXPECT_DOUBLE_EQ(*a.elapsedSeconds, s.at(7) / 1000.0);
    // The file's own totals agree: its laps add up to the session, which starts with the first;
    // its activity message counts the sessions and their timer time. (The fenix 2 gives its
    // session whole seconds: 2 s more timer time than its laps, and a start 1 s before the first.)
    const std::vector<Message> laps = messagesOf(bytes, 19);
    ASSERT_FALSE(laps.empty());
    double lapMetres = 0;
    double lapSeconds = 0;
    for (const Message& lap : laps) {
      lapMetres += lap.at(9) / 100.0;
      lapSeconds += lap.at(8) / 1000.0;
    }
    // Each lap's distance is a whole number of centimetres, so the sum may drift by about one for
    // each lap.
    EXPECT_NEAR(*a.metres, lapMetres, 0.01 * laps.size());
    EXPECT_NEAR(*a.movingSeconds, lapSeconds, 3.0);
    EXPECT_NEAR(a.startUtc, kFitEpoch + static_cast<std::int64_t>(laps[0].at(2)), 1);
    const std::vector<Message> activity = messagesOf(bytes, 34);
    ASSERT_EQ(activity.size(), 1u);
    // Only compared when the file gives it: the session count may be missing from the activity
    // message.
    if (activity[0].count(1) != 0) {
      EXPECT_EQ(activity[0].at(1), c.sessions);
    }
    EXPECT_NEAR(*a.movingSeconds, activity[0].at(0) / 1000.0, 1.0);
  }
}

TEST(FitReaderSamples, ASettingsFileHoldsNoActivityAndDamagedFilesAreRefusedByName) {
  // A sound file without sessions gives an empty list; it is no error.
  EXPECT_TRUE(readFitFile((kSamples / "Settings.fit").string(), "Settings.fit").empty());
  const std::pair<std::string, std::string> damaged[] = {
      {"activity-unexpected-eof.fit", "activity-unexpected-eof.fit: cut short"},
      {"activity-settings-corruptheader.fit",
       "activity-settings-corruptheader.fit (FIT file 2 in it): damaged"},
  };
  for (const auto& [file, message] : damaged) {
    SCOPED_TRACE(file);
    EXPECT_EQ(refusal(sample(file), file).rfind(message, 0), 0u) << refusal(sample(file), file);
  }
}

TEST(FitReaderSamples, ReadsTheSameAFewBytesAtATime) {
  // FIT files put end to end are themselves valid input, so this is one stream with two files in
  // it.
  const std::string bytes =
      sample("activity-small-fenix2-run.fit") + sample("garmin-fenix-5-walk.fit");
  const std::vector<Activity> whole = readFitActivities(bytes, "two.fit");
  ASSERT_EQ(whole.size(), 2u);
  // Pieces of these sizes end inside headers, fields and check values, so the reader must carry a
  // half-read value over to the next read. With 1, each value of several bytes is split.
  for (const std::size_t piece : {1, 7, 4093}) {
    test::PiecesSource source(bytes, piece);
    const std::vector<Activity> pieces = readFitActivities(source, "two.fit");
    ASSERT_EQ(pieces.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(pieces[i].startUtc, whole[i].startUtc);
      EXPECT_EQ(pieces[i].metres, whole[i].metres);
      // Sessions are numbered from 1 across the whole stream and don't start again with the second
      // file.
      EXPECT_EQ(pieces[i].source, "two.fit, session " + std::to_string(i + 1));
    }
  }
}

// A session message's fields: timestamp, start_time, sport, sub_sport, total_elapsed_time,
// total_timer_time and total_distance, with unsigned 32-bit times and distance.
const std::vector<FitField> kSession = {{253, 4, 0x86}, {2, 4, 0x86}, {5, 1, 0x00}, {6, 1, 0x00},
                                        {7, 4, 0x86},   {8, 4, 0x86}, {9, 4, 0x86}};
constexpr std::uint32_t kStart = 1'000'000'000;  // 2021-09-09T01:46:40Z in FIT's time

// The values must stay in the order of kSession, as they are matched to its fields by position.
// Times are in milliseconds and the distance in centimetres.
std::vector<std::uint64_t> session(std::uint32_t start, std::uint8_t sport, std::uint32_t elapsedMs,
                                   std::uint32_t timerMs, std::uint32_t centimetres,
                                   std::uint8_t subSport = 0) {
  // The message's timestamp is the session's end, in whole seconds: 3,700,500 ms after the start
  // is written as start + 3700.
  return {start + elapsedMs / 1000, start, sport, subSport, elapsedMs, timerMs, centimetres};
}

// The same session in either byte order, so both must read as kRun: 3,700,500 ms is 3700.5 s and
// 1,000,012 cm is 10000.12 m.
std::string oneRun(bool bigEndian) {
  return FitWriter()
      .define(0, 18, kSession, bigEndian)
      .data(0, session(kStart, 1, 3'700'500, 3'600'250, 1'000'012))
      .file();
}

// What a session must read as. An empty optional means that the value must be absent, not zero.
struct Expected {
  Sport sport;
  std::string sportName;
  std::int64_t startUtc;
  std::optional<double> metres;
  std::optional<double> movingSeconds;
  std::optional<double> elapsedSeconds;
};

const Expected kRun = {Sport::Run, "running", kFitEpoch + kStart, 10000.12, 3600.25, 3700.5};

struct MadeUpCase {
  std::string what;
  std::string bytes;
  std::vector<Expected> sessions;
};

std::vector<MadeUpCase> madeUpCases() {
  const std::vector<FitField> record = {{253, 4, 0x86}, {5, 4, 0x86}};  // timestamp, distance
  // A lap message: other fields of the same numbers, in a message the reader does not take.
  const std::vector<FitField> lap = {{253, 4, 0x86}, {9, 4, 0x86}};
  std::vector<MadeUpCase> cases;
  cases.push_back({"little-endian", oneRun(false), {kRun}});
  cases.push_back({"big-endian", oneRun(true), {kRun}});
  cases.push_back({"a header check value of 0, which its writer left out",
                   FitWriter(14, false)
                       .define(0, 18, kSession)
                       .data(0, session(kStart, 1, 3'700'500, 3'600'250, 1'000'012))
                       .file(),
                   {kRun}});
  cases.push_back({"a 12-byte header, which has no check value",
                   FitWriter(12)
                       .define(0, 18, kSession)
                       .data(0, session(kStart, 1, 3'700'500, 3'600'250, 1'000'012))
                       .file(),
                   {kRun}});
  {
    // A full timestamp ending in 30, then a session whose compressed header says 2: the 5 bits
    // roll over, so it ends 4 s later; with no start_time given, it started its elapsed time
    // before.
    const std::uint32_t last = kStart + 30 - (kStart & 0x1F);
    // Both times are then overwritten with all ones, FIT's marker for an unsigned value not given,
    // so the end can only come from the compressed header.
    std::vector<std::uint64_t> noStart = session(0, 11, 600'000, 590'000, 100'000);
    noStart[0] = ~0ULL;
    noStart[1] = ~0ULL;
    // The low five bits of the last full time are 30 and the header gives 2. The offset has
    // wrapped, so the step is (2 - 30) mod 32 = 4 s. The end is last + 4, and the start is 600 s
    // of elapsed time before that.
    cases.push_back({"a compressed timestamp",
                     FitWriter()
                         .define(1, 20, record)
                         .data(1, {last, 500})
                         .define(0, 18, kSession)
                         .compressed(0, 2, noStart)
                         .file(),
                     {{Sport::Walk, "walking", kFitEpoch + last + 4 - 600, 1000, 590, 600}}});
  }
  // The developer data, 3 and 200 bytes on the lap and 5 on the session, must be skipped by its
  // declared size. A lap stands on either side of the session, so a wrong length would put the
  // records after it out of step.
  cases.push_back(
      {"developer fields and fields the reader does not take",
       FitWriter()
           .define(2, 19, lap, false, {{0, 3, 0}, {1, 200, 0}})
           .data(2, {kStart, 99})
           .define(0, 18,
                   {{254, 2, 0x84},
                    {253, 4, 0x86},
                    {2, 4, 0x86},
                    {14, 2, 0x84},
                    {5, 1, 0x00},
                    {7, 4, 0x86},
                    {8, 4, 0x86},
                    {9, 4, 0x86}},
                   false, {{0, 5, 0}})
           .data(0, {0, kStart + 3700, kStart, 2777, 1, 3'700'500, 3'600'250, 1'000'012})
           .data(2, {kStart, 99})
           .file(),
       {kRun}});
  // The 0xFF sub-sport adds nothing to the name, and the absent elapsed time and distance stay
  // empty; the timer time between them is still read.
  cases.push_back({"invalid markers are values not given",
                   FitWriter()
                       .define(0, 18, kSession)
                       .data(0, {kStart + 60, kStart, 1, 0xFF, 0xFFFFFFFF, 60'000, 0xFFFFFFFF})
                       .file(),
                   {{Sport::Run, "running", kFitEpoch + kStart, std::nullopt, 60, std::nullopt}}});
  // Each session starts where the one before it ended: 1800, then 1920, 5520 and 5580 s in.
  // Transitions are kept as sessions of sport Other, and a sub-sport is shown in brackets after
  // the name.
  cases.push_back(
      {"a triathlon: swim, transition, ride, transition, run",
       FitWriter()
           .define(0, 18, kSession)
           .data(0, session(kStart, 5, 1'800'000, 1'790'000, 150'000, 18))
           .data(0, session(kStart + 1800, 3, 120'000, 120'000, 20'000))
           .data(0, session(kStart + 1920, 2, 3'600'000, 3'580'000, 4'000'000))
           .data(0, session(kStart + 5520, 3, 60'000, 60'000, 10'000))
           .data(0, session(kStart + 5580, 1, 2'400'000, 2'390'000, 1'000'000, 3))
           .file(),
       {{Sport::Swim, "swimming (open_water)", kFitEpoch + kStart, 1500, 1790, 1800},
        {Sport::Other, "transition", kFitEpoch + kStart + 1800, 200, 120, 120},
        {Sport::Ride, "cycling", kFitEpoch + kStart + 1920, 40000, 3580, 3600},
        {Sport::Other, "transition", kFitEpoch + kStart + 5520, 100, 60, 60},
        {Sport::Run, "running (trail)", kFitEpoch + kStart + 5580, 10000, 2390, 2400}}});
  // Each file has its own definitions: the second's local type 0 is no longer a session.
  cases.push_back({"two files chained",
                   oneRun(false) + FitWriter()
                                       .define(0, 20, record)
                                       .data(0, {kStart, 5})
                                       .define(3, 18, kSession, true)
                                       .data(3, session(kStart + 86400, 11, 60'000, 60'000, 10'000))
                                       .file(),
                   {kRun, {Sport::Walk, "walking", kFitEpoch + kStart + 86400, 100, 60, 60}}});
  return cases;
}

TEST(FitReader, ReadsEachPartOfTheFormat) {
  for (const MadeUpCase& c : madeUpCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(looksLikeFit(c.bytes));
    const std::vector<Activity> read = readFitActivities(c.bytes, "made.fit");
    ASSERT_EQ(read.size(), c.sessions.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      const Expected& e = c.sessions[i];
      EXPECT_EQ(read[i].sport, e.sport);
      EXPECT_EQ(read[i].sportName, e.sportName);
      EXPECT_EQ(read[i].startUtc, e.startUtc);
      EXPECT_EQ(read[i].metres.has_value(), e.metres.has_value());
      if (e.metres) {
        // A tolerance, because 10000.12 may come out of the scaling with a different last bit.
        EXPECT_NEAR(*read[i].metres, *e.metres, 1e-9);
      }
      // Compares the optionals themselves, so a value that is absent on one side only is a failure
      // too.
      EXPECT_EQ(read[i].movingSeconds, e.movingSeconds);
      EXPECT_EQ(read[i].elapsedSeconds, e.elapsedSeconds);
      // A lone session bears the file's name as it stands; the session number is added only when
      // there are several.
      EXPECT_EQ(read[i].source,
                read.size() == 1 ? "made.fit" : "made.fit, session " + std::to_string(i + 1));
    }
  }
}

// Flips a single bit, which a CRC always detects. The length stays the same, so the fault can't be
// taken for a file cut short.
std::string damagedAt(std::string bytes, std::size_t at) {
  bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x10);
  return bytes;
}

TEST(FitReader, RefusesDamageByNameWithWhatIsWrong) {
  const std::string run = oneRun(false);
  // With a 12-byte header, nothing but the file's own check value covers the header's bytes.
  const std::string noHeaderCheck =
      FitWriter(12).define(0, 18, kSession).data(0, session(kStart, 1, 1, 1, 1)).file();
  const std::string headerCheckZero =
      FitWriter(14, false).define(0, 18, kSession).data(0, session(kStart, 1, 1, 1, 1)).file();
  std::string protocol3 = noHeaderCheck;
  // The high four bits are the major version and the low four the minor, so 0x30 is 3.0. The
  // file's check value is not redone, yet the version is the message expected: it must be looked
  // at before that check.
  protocol3[1] = 0x30;
  const std::pair<std::string, std::string> cases[] = {
      {"", "in.fit: not a FIT file: it is empty"},
      {"<?xml version=\"1.0\"?><gpx>", "in.fit: not a FIT file: no FIT file header at its start"},
      {damagedAt(run, 2), "in.fit: damaged: its file header's check value (CRC) does not match"},
      {damagedAt(run, 40), "in.fit: damaged: its check value (CRC) does not match its bytes"},
      {damagedAt(noHeaderCheck, 3),
       "in.fit: damaged: its check value (CRC) does not match its bytes"},
      // A header check value of 0 is not checked, but the file's still covers the header.
      {damagedAt(headerCheckZero, 2),
       "in.fit: damaged: its check value (CRC) does not match its bytes"},
      {run.substr(0, run.size() - 1), "in.fit: cut short: its header gives"},
      {run.substr(0, 20), "in.fit: cut short: its header gives"},
      {run.substr(0, 13), "in.fit: cut short in its file header"},
      {run + run.substr(0, 30), "in.fit (FIT file 2 in it): cut short"},
      {run + "garbage!", "in.fit (FIT file 2 in it): damaged: what follows the FIT file"},
      {protocol3, "in.fit: written in FIT protocol 3.0, later than this reader knows (2.x)"},
      {FitWriter().raw(std::string(1, '\0')).file(),
       "in.fit: damaged: a data message of local type 0 comes before its definition"},
      {FitWriter().define(0, 18, kSession).raw(std::string(3, '\0')).file(),
       "in.fit: damaged: a record runs past the end of the records its header gives"},
      {FitWriter().define(0, 18, kSession).data(0, {~0ULL, ~0ULL, 1}).file(),
       "in.fit: session 1 gives no start time"},
      {FitWriter().raw(std::string("\x40\x00\x02\x12\x00\x00", 6)).file(),
       "in.fit: damaged: a definition gives an unknown byte order"},
  };
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(message);
    // Compares the beginning only, so the messages that go on with sizes or other detail needn't
    // be given in full.
    EXPECT_EQ(refusal(bytes).rfind(message, 0), 0u) << refusal(bytes);
  }
}

TEST(FitReader, TellsFitFromOtherFilesByItsHeader) {
  EXPECT_TRUE(looksLikeFit(oneRun(false)));
  EXPECT_TRUE(looksLikeFit(oneRun(false).substr(0, kFitHeadSize)));
  // One byte less than the head is not enough to tell, and the answer is then no.
  EXPECT_FALSE(looksLikeFit(oneRun(false).substr(0, kFitHeadSize - 1)));
  EXPECT_FALSE(looksLikeFit("<?xml version=\"1.0\"?>"));
}

// An endless run of record messages, made as it is read, with a session at its end.
class LongStream final : public TextSource {
 public:
  // Cuts its parts out of small files made by FitWriter and joins them under a header with the
  // right total size, so that the long file never exists in memory as a whole.
  explicit LongStream(std::size_t records) {
    const std::string head =
        FitWriter().define(1, 20, {{253, 4, 0x86}, {5, 4, 0x86}, {6, 2, 0x84}}).file();
    const std::string body = FitWriter()
                                 .define(1, 20, {{253, 4, 0x86}, {5, 4, 0x86}, {6, 2, 0x84}})
                                 .data(1, {kStart, 1, 2})
                                 .file();
    // Both files begin with the same header and definition and end with two check bytes. The
    // record therefore starts where the first file's check value would be, and its length is the
    // difference in size: 11 bytes.
    record_ = body.substr(head.size() - 2, body.size() - head.size());
    const std::string tail =
        FitWriter().define(0, 18, kSession).data(0, session(kStart, 1, 1000, 1000, 100)).file();
    // Takes off the 14-byte header and the two check bytes at the end, 16 bytes together.
    session_ = tail.substr(14, tail.size() - 16);
    definition_ = head.substr(14, head.size() - 16);
    // The header taken from the small file gives only the definition's size. The real total is
    // written over it in bytes 4 to 7, low byte first.
    const std::uint64_t size = definition_.size() + records * record_.size() + session_.size();
    std::string header = head.substr(0, 14);
    for (int i = 0; i < 4; ++i)
      header[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    // The size was changed, so the header's old check value no longer fits; 0 means that none is
    // given. This must come before the CRC below, which covers these two bytes too.
    header[12] = header[13] = '\0';
    pending_ = header + definition_;
    left_ = records;
    // The file's check value runs over the header as well, so it starts here and refill carries it
    // on.
    crc_ = test::fitCrcBitwise(pending_);
  }
  // Samples the heap in use at the start of each call, before the stream makes a new batch. The
  // first sample is the baseline, so growth() counts only what was added after reading began.
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t now = mallinfo2().uordblks;
    peak_ = std::max(peak_, now);
    if (first_ == 0) first_ = now;
    // Once everything has been handed out, refill adds nothing and the read returns 0, which is
    // the end of the stream.
    if (pending_.empty()) refill();
    const std::size_t n = std::min(size, pending_.size());
    std::copy_n(pending_.data(), n, buffer);
    pending_.erase(0, n);
    return n;
  }
  std::size_t growth() const { return peak_ - first_; }

 private:
  void refill() {
    if (left_ > 0) {
      // At most 4096 records of 11 bytes, about 45 KB, are held at a time; a million records take
      // 245 batches.
      const std::size_t batch = std::min<std::size_t>(left_, 4096);
      pending_.reserve(batch * record_.size());
      for (std::size_t i = 0; i < batch; ++i)
        pending_ += record_;
      left_ -= batch;
    } else if (!done_) {
      pending_ = session_;
      done_ = true;
    } else {
      return;
    }
    // Covers the new bytes only, continuing from the CRC so far, so each byte is counted once. The
    // check value itself is appended afterwards and stays out of it.
    crc_ = test::fitCrcBitwise(pending_, crc_);
    // After the last records left_ is 0 but the session is still to come; done_ holds the check
    // value back until the session is in. It is written low byte first.
    if (left_ == 0 && done_) pending_ += {char(crc_ & 0xFF), char(crc_ >> 8)};
  }

  std::string record_, session_, definition_, pending_;
  std::size_t left_;
  bool done_ = false;
  std::uint16_t crc_;
  std::size_t first_ = 0, peak_ = 0;
};

TEST(FitReader, MemoryStaysFlatHoweverLongTheFile) {
  // A reader that kept the records, or even a tenth of them, would go past the 1 MiB allowed
  // below.
  LongStream stream(1'000'000);  // 11 MB of records
  const std::vector<Activity> read = readFitActivities(stream, "long.fit");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].metres, 1.0);
  // The reader's buffer and the stream's own batch of records, and nothing that grows.
  EXPECT_LT(stream.growth(), 1u << 20);
}

}  // namespace
}  // namespace pk::pklog
