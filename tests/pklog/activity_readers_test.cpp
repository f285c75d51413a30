// The readers of activity files in-process: real TCX and GPX files against the totals they
// carry or the format's description, XML that must not be read, the two site CSV layouts, and
// the times and sports they write.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "pklog/basics/pklog_error.hpp"
#include "pklog/formats/activity_files.hpp"
#include "pklog/formats/activity_times.hpp"
#include "pklog/formats/site_csv.hpp"
#include "pklog/formats/sport_names.hpp"

namespace pk::pklog {
namespace {

// Opened as binary so that the bytes reach the reader unchanged. A name that can't be opened comes
// back as empty text instead of an error.
std::string sample(const std::string& name) {
  std::ifstream in(std::string(PKLOG_SAMPLES) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Works the way a caller would: the kind is found from the text's start, then the whole text goes
// to the reader under the name "f". That name is why the expected messages below begin with "f:".
ActivityReading read(const std::string& text, const ActivityReadOptions& options = {}) {
  StringSource source(text);
  // Detection sees no more than the first 4096 bytes; the source still starts at the text's first
  // byte, so nothing is lost to the look.
  const std::optional<ActivityFileKind> kind = activityKindOf(text.substr(0, 4096));
  if (!kind) throw PklogError{1, "not an activity file"};
  return readActivityFile(source, *kind, "f", options);
}

// Turns a refusal into its message, so that tests can compare it as text. When the text is read
// after all, "(read)" comes back, which matches none of the expected messages and shows in the
// failure output. Exceptions of another type pass through and fail the test.
std::string failure(const std::string& text, const ActivityReadOptions& options = {}) {
  try {
    read(text, options);
  } catch (const PklogError& error) {
    return error.message;
  }
  return "(read)";
}

// The angle between two points as unit vectors, by atan2 of the cross and dot products: another
// formula than the reader's haversine, on the same sphere.
double chordAngleMetres(double lat1, double lon1, double lat2, double lon2) {
  // Degrees to radians; std::cos and std::sin take radians.
  const double k = M_PI / 180;
  const double a[] = {std::cos(lat1 * k) * std::cos(lon1 * k),
                      std::cos(lat1 * k) * std::sin(lon1 * k), std::sin(lat1 * k)};
  const double b[] = {std::cos(lat2 * k) * std::cos(lon2 * k),
                      std::cos(lat2 * k) * std::sin(lon2 * k), std::sin(lat2 * k)};
  // Both vectors have length 1, so the cross product's length is the sine of the angle between
  // them and the dot product is its cosine.
  const double cross[] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                          a[0] * b[1] - a[1] * b[0]};
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  // The angle in radians times the sphere's radius gives the arc in metres: 0.01 degrees along the
  // equator is about 1112 m. For points close together, atan2 keeps the digits that an arc cosine
  // of a dot product near 1 would lose.
  return 6371008.8 * std::atan2(std::hypot(cross[0], cross[1], cross[2]), dot);
}

TEST(ActivityReaders, TcxLapsGiveDistanceAndMovingTime) {
  // test.tcx: a run of three laps, 1609.34399414 + 1609.34399414 + 1470.5546875 m in 608.47 +
  // 714.80 + 669.51 s, the first starting 2012-12-26T21:29:53Z.
  const ActivityReading run = read(sample("tcx/test.tcx"));
  // An ASSERT, since the next line takes element 0 and an empty list must end the test here.
  ASSERT_EQ(run.activities.size(), 1u);
  const Activity& a = run.activities[0];
  EXPECT_EQ(a.sport, Sport::Run);
  EXPECT_EQ(a.sportName, "Running");
  EXPECT_EQ(a.startUtc, *isoDateTime("2012-12-26T21:29:53Z"));
  EXPECT_NEAR(*a.metres, 1609.34399414 * 2 + 1470.5546875, 1e-6);
  EXPECT_NEAR(*a.movingSeconds, 608.47 + 714.80 + 669.51, 1e-6);
  // Only a bound, because the figures above give no elapsed total: it can't be below the 1992.78 s
  // of the laps.
  EXPECT_GE(*a.elapsedSeconds, *a.movingSeconds);

  // sup_activity_1.tcx: sport "Other", two laps, 1000.0 + 157.51 m in 966.796 + 145.539 s.
  const ActivityReading other = read(sample("tcx/sup_activity_1.tcx"));
  ASSERT_EQ(other.activities.size(), 1u);
  EXPECT_EQ(other.activities[0].sport, Sport::Other);
  EXPECT_EQ(other.activities[0].startUtc, *isoDateTime("2022-07-16T16:08:25Z"));
  EXPECT_NEAR(*other.activities[0].metres, 1157.51, 1e-6);
  EXPECT_NEAR(*other.activities[0].movingSeconds, 1112.335, 1e-6);
}

TEST(ActivityReaders, GpxTracksSumTheirPointsOnTheSphere) {
  // One segment of nine points, 17:26:26 to 17:27:42, and an empty segment.
  const std::string text = sample("gpx/track-with-empty-segment.gpx");
  // The sport is for tracks that name none. The distance unit stays empty, as a GPX distance is
  // worked out from the points and needs none.
  const ActivityReading track = read(text, {Sport::Walk, std::nullopt});
  ASSERT_EQ(track.activities.size(), 1u);
  const Activity& a = track.activities[0];
  EXPECT_EQ(a.sport, Sport::Walk);  // no type: the sport it is given
  EXPECT_EQ(a.startUtc, *isoDateTime("2013-07-06T17:26:26Z"));
  EXPECT_DOUBLE_EQ(*a.elapsedSeconds, 76);
  // Left empty, not set to zero or to the elapsed time: points alone yield no moving time here.
  EXPECT_FALSE(a.movingSeconds);
  double metres = 0;
  std::optional<std::pair<double, double>> last;
  // Walks the raw text from one "<trkpt" to the next and adds up the legs without the reader's
  // help. It ignores segment bounds, which is right for this sample because only one of its
  // segments has points.
  for (std::size_t at = text.find("<trkpt"); at != std::string::npos;
       at = text.find("<trkpt", at + 1)) {
    // The 5 skips lat=" itself, and std::stod stops at the closing quote. This relies on the
    // sample writing its attributes in double quotes.
    const double lat = std::stod(text.substr(text.find("lat=\"", at) + 5));
    const double lon = std::stod(text.substr(text.find("lon=\"", at) + 5));
    // The first point has no point before it, so nine points make eight legs.
    if (last) metres += chordAngleMetres(last->first, last->second, lat, lon);
    last = {lat, lon};
  }
  // Without this, a scan that found no points could agree with a reader that found none either, 0
  // against 0.
  EXPECT_GT(metres, 50);
  EXPECT_NEAR(*a.metres, metres, 1e-6);

  // Eight tracks, the first without points; a route has no times.
  const ActivityReading many = read(sample("gpx/cerknicko-jezero.gpx"));
  // Seven of the eight tracks become activities; the first is reported in undated instead of
  // failing the whole file.
  EXPECT_EQ(many.activities.size(), 7u);
  ASSERT_EQ(many.undated.size(), 1u);
  EXPECT_NE(many.undated[0].find("track 1 (ACTIVE LOG): its points have no times"),
            std::string::npos);
  EXPECT_EQ(many.activities[0].startUtc, *isoDateTime("2010-08-05T14:23:59Z"));
  EXPECT_DOUBLE_EQ(*many.activities[0].elapsedSeconds, 41 * 60 + 9);  // 14:23:59 to 15:05:08
  const ActivityReading route = read(sample("gpx/route.gpx"));
  EXPECT_TRUE(route.activities.empty());
  ASSERT_EQ(route.undated.size(), 1u);
  EXPECT_NE(route.undated[0].find("route 1"), std::string::npos);
}

TEST(ActivityReaders, GpxTimesAndTypes) {
  const std::string gpx =
      "<gpx><trk><type>Trail Running</type><trkseg>"
      "<trkpt lat='0' lon='0'><time>2024-05-01T07:30:00+02:00</time></trkpt>"
      "<trkpt lat='0' lon='0.01'><time>2024-05-01T05:40:00.5Z</time></trkpt></trkseg>"
      "<trkseg><trkpt lat='0' lon='1'><time>2024-05-01T06:00:00Z</time></trkpt>"
      "<trkpt lat='0' lon='1.01'><time>2024-05-01T06:10:00Z</time></trkpt></trkseg></trk>"
      "<trk><type>Ride</type><trkseg><trkpt lat='1' lon='1'/></trkseg></trk></gpx>";
  const ActivityReading reading = read(gpx);
  ASSERT_EQ(reading.activities.size(), 1u);
  const Activity& a = reading.activities[0];
  EXPECT_EQ(a.sport, Sport::Run);
  // 07:30 at +02:00 is 05:30 UTC. The segment's other point is already in UTC, 05:40:00.5, which
  // gives the 600.5 s below.
  EXPECT_EQ(a.startUtc, *isoDateTime("2024-05-01T05:30:00Z"));
  // Each segment's first to last point, the gap between them left out; so is the distance.
  EXPECT_DOUBLE_EQ(*a.elapsedSeconds, 600.5 + 600);
  // Each segment runs 0.01 degrees along the equator. The jump from longitude 0.01 to 1 lies
  // between the segments and would add some 110 km if it were counted.
  EXPECT_NEAR(*a.metres, 2 * chordAngleMetres(0, 0, 0, 0.01), 1e-6);
  // The second track, whose one point has no time.
  ASSERT_EQ(reading.undated.size(), 1u);

  // Points out of order, as a track edited by hand may have them: its earliest to its latest.
  const ActivityReading reversed = read(
      "<gpx><trk><trkseg><trkpt lat='0' lon='0'><time>2024-05-01T06:10:00Z</time></trkpt>"
      "<trkpt lat='0' lon='0'><time>2024-05-01T06:00:00Z</time></trkpt></trkseg></trk></gpx>");
  ASSERT_EQ(reversed.activities.size(), 1u);
  EXPECT_EQ(reversed.activities[0].startUtc, *isoDateTime("2024-05-01T06:00:00Z"));
  EXPECT_DOUBLE_EQ(*reversed.activities[0].elapsedSeconds, 600);
}

TEST(ActivityReaders, XmlThatIsNotReadSafely) {
  const std::pair<std::string, std::string> cases[] = {
      // An entity of the file's own would be expanded, a billion times over.
      {"<?xml version='1.0'?><!DOCTYPE gpx [<!ENTITY a 'aaaa'>]><gpx><trk><name>&a;</name>"
       "</trk></gpx>",
       "f:1: a document type declaration"},
      {"<?xml version='1.0'?><!DOCTYPE gpx SYSTEM 'http://example.com/x.dtd'><gpx/>",
       "f:1: a document type declaration"},
      {"<gpx><trk><name>&ext;</name></trk></gpx>", "f: not XML"},
      {"<gpx><trk></gpx>", "f: not XML"},
      {"<svg/>", "f:1: XML whose root is <svg>, not GPX or TCX"},
      {"<gpx><trk><trkseg><trkpt lat='91' lon='0'/></trkseg></trk></gpx>", "f:1: trkpt: no lat"},
      {"<gpx><trk><trkseg><trkpt lat='1' lon='0'><time>May 1</time></trkpt></trkseg></trk></gpx>",
       "f:1: time: not a date"},
      {"<TrainingCenterDatabase><Activities><Activity Sport='Running'><Lap>"
       "</Lap></Activity></Activities></TrainingCenterDatabase>",
       "f:1: Lap: no StartTime"},
  };
  for (const auto& [xml, message] : cases) {
    SCOPED_TRACE(xml);
    // rfind from position 0 can match only at the start, so the table needs to hold just the
    // beginning of each message.
    EXPECT_EQ(failure(xml).rfind(message, 0), 0u) << failure(xml);
  }
}

TEST(ActivityReaders, SiteCsvLayouts) {
  // The bulk export: the first Distance in the account's unit, the second in metres; times in
  // seconds; dates in UTC. The watch maker's: local dates, clock times, "--" for none.
  const std::string bulk =
      "Activity ID,Activity Date,Activity Name,Activity Type,Elapsed Time,Distance,Filename,"
      "Elapsed Time,Moving Time,Distance\n"
      "101,\"Jul 2, 2023, 8:01:37 AM\",Morning Run,Run,1900,5.01,activities/101.fit.gz,1900.0,"
      "1800.0,5012.3\n"
      "102,\"Dec 31, 2023, 11:59:59 PM\",Swim,Swim,600,\"1,000.0\",,600,590,\"1,000.0\"\n"
      "103,,Nothing,Run,1,1,,1,1,1\n";
  // Read without a distance unit: this layout has a column in metres, so none has to be given.
  const ActivityReading sites = read(bulk);
  ASSERT_EQ(sites.activities.size(), 2u);
  EXPECT_EQ(sites.activities[0].startUtc, *isoDateTime("2023-07-02T08:01:37Z"));
  EXPECT_EQ(sites.activities[0].sport, Sport::Run);
  // From the second Distance column. The first, 5.01, would show here if the two were mixed up.
  EXPECT_DOUBLE_EQ(*sites.activities[0].metres, 5012.3);
  EXPECT_DOUBLE_EQ(*sites.activities[0].movingSeconds, 1800);
  EXPECT_DOUBLE_EQ(*sites.activities[0].elapsedSeconds, 1900);
  EXPECT_EQ(sites.activities[1].startUtc, *isoDateTime("2023-12-31T23:59:59Z"));
  EXPECT_EQ(sites.activities[1].sport, Sport::Swim);
  // The quoted "1,000.0" has a comma between its thousands, which must not end the number at 1.
  EXPECT_DOUBLE_EQ(*sites.activities[1].metres, 1000);
  ASSERT_EQ(sites.undated.size(), 1u);
  EXPECT_EQ(sites.undated[0], "f:4: no date: nothing written");

  // The byte order mark stands in a literal of its own: an "A" right after \xBF would be taken as
  // one more hex digit. In the text it comes directly before the first column's name, which must
  // be recognised all the same.
  const std::string watch =
      "\xEF\xBB\xBF"
      "Activity Type,Date,Favorite,Title,Distance,Calories,Time\n"
      "Running,2020-03-02 15:05:08,false,Run,5.03,400,00:36:26\n"
      "Walking,2020-03-03 07:00:00,false,Walk,--,--,--\n"
      "Cycling,--,false,Ride,20,500,01:00:00\n";
  EXPECT_EQ(failure(watch), "f: its distances name no unit; give --distance-unit km or mi");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // Local dates depend on the process's time zone, so TZ is set to UTC before this read to make
  // the expected instants fixed. It stays set for whatever runs later in the process.
  const ActivityReading miles = read(watch, {Sport::Run, DistanceUnit::kMiles});
  ASSERT_EQ(miles.activities.size(), 2u);
  EXPECT_EQ(miles.activities[0].startUtc, *isoDateTime("2020-03-02T15:05:08Z"));
  EXPECT_NEAR(*miles.activities[0].metres, 5.03 * 1609.344, 1e-9);
  EXPECT_DOUBLE_EQ(*miles.activities[0].movingSeconds, 36 * 60 + 26);
  EXPECT_EQ(miles.activities[1].sport, Sport::Walk);
  // "--" leaves the value empty, not 0, and the row still counts because it has a date.
  EXPECT_FALSE(miles.activities[1].metres);
  EXPECT_FALSE(miles.activities[1].movingSeconds);
  EXPECT_EQ(miles.undated.size(), 1u);
  const ActivityReading km = read(watch, {Sport::Run, DistanceUnit::kKilometres});
  EXPECT_NEAR(*km.activities[0].metres, 5030, 1e-9);

  const std::pair<std::string, std::string> bad[] = {
      {"Activity ID,Activity Date,Activity Type,Distance,Distance\n1,\"Jul 2, 2023\",Run,1,1\n",
       "f:2: field \"Activity Date\""},
      {"Activity Type,Date,Distance,Time\nRun,2020-03-02,1,00:30:00\n", "f:2: field \"Date\""},
      {"Activity Type,Date,Distance,Time\nRun,2020-02-30 10:00:00,1,00:30:00\n",
       "f:2: field \"Date\""},
      {"Activity Type,Date,Distance,Time\nRun,2020-03-02 10:00:00,1,half an hour\n",
       "f:2: field \"Time\": \"half an hour\": not a time"},
      {"Activity Type,Date,Distance,Time\nRun,2020-03-02 10:00:00,-1,00:30:00\n",
       "f:2: field \"Distance\": \"-1\": not a number"},
      {"Activity Type,Date,Distance,Time\nRun,2020-03-02 10:00:00,1\n",
       "f:2: 3 fields, the header has 4"},
  };
  for (const auto& [csv, message] : bad) {
    SCOPED_TRACE(csv);
    // The unit is given so that a row's own fault is reached, not the refusal for a missing unit.
    const std::string got = failure(csv, {Sport::Run, DistanceUnit::kKilometres});
    EXPECT_EQ(got.rfind(message, 0), 0u) << got;
  }
}

TEST(ActivityReaders, DayRowsAreNoActivityFile) {
  EXPECT_FALSE(activityKindOf("date,miles,time\n2026-03-01,5,40\n"));
  EXPECT_FALSE(activityKindOf("[{\"date\":\"2026-03-01\"}]"));
  // Date and Time columns alone don't make an activity file; the site layouts above also have an
  // Activity Type.
  EXPECT_FALSE(activityKindOf("Date,Time\n2026-03-01,40\n"));
  EXPECT_EQ(activityKindOf("\xEF\xBB\xBF<?xml version='1.0'?>"), ActivityFileKind::kXml);
}

TEST(ActivityReaders, TimesAndSports) {
  // An empty result would not equal 0, so this tells the epoch itself from a refusal.
  EXPECT_EQ(isoDateTime("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(isoDateTime("2000-03-01T00:00:00Z"), 951868800);
  EXPECT_EQ(isoDateTime("2000-03-01T01:00:00+01:00"), 951868800);
  // 19:00 at -05:00 is midnight UTC on the next day, which after 29 February 2000 is 1 March.
  EXPECT_EQ(isoDateTime("2000-02-29T19:00:00-05:00"), 951868800);
  EXPECT_EQ(isoDateTime("2000-03-01T00:00:00"), 951868800);
  // 1900 was no leap year, though 2000 was: a century must divide by 400. Hour 24, text after the
  // zone and single digits are refused too.
  for (const char* bad : {"2000-03-01", "2000-13-01T00:00:00Z", "1900-02-29T00:00:00Z",
                          "2000-03-01T24:00:00Z", "2000-03-01T00:00:00Zjunk", "2000-3-1T0:0:0Z"})
    EXPECT_FALSE(isoDateTime(bad)) << bad;
  EXPECT_EQ(siteDateTime("Mar 1, 2000, 12:00:00 AM"), 951868800);
  // 12:30 PM is half past noon, 11.5 hours before the midnight that starts 1 March; 12 AM, one
  // line up, is hour 0.
  EXPECT_EQ(siteDateTime("Feb 29, 2000, 12:30:00 PM"), 951868800 - 11.5 * 3600);
  for (const char* bad : {"Mar 1, 2000, 13:00:00 PM", "Mar 1, 2000, 0:00:00 AM", "March 1, 2000",
                          "Mar 1 2000, 1:00:00 AM"})
    EXPECT_FALSE(siteDateTime(bad)) << bad;
  EXPECT_EQ(clockDuration("00:36:26"), 36 * 60 + 26);
  EXPECT_EQ(clockDuration("36:26"), 36 * 60 + 26);
  // Three parts are hours, minutes and seconds: 3600 + 120 + 3.5. Two parts are minutes and
  // seconds; one part or four are refused.
  EXPECT_EQ(clockDuration("1:02:03.5"), 3723.5);
  EXPECT_FALSE(clockDuration("36"));
  EXPECT_FALSE(clockDuration("1:2:3:4"));

  // Case, underscores and added words must not matter. A name that is unknown or empty gives Other
  // and is no error.
  const std::pair<const char*, Sport> names[] = {
      {"Running", Sport::Run},       {"Trail Run", Sport::Run}, {"treadmill_running", Sport::Run},
      {"Walking", Sport::Walk},      {"Hike", Sport::Hike},     {"Biking", Sport::Ride},
      {"Virtual Ride", Sport::Ride}, {"cycling", Sport::Ride},  {"Lap Swimming", Sport::Swim},
      {"Other", Sport::Other},       {"", Sport::Other},        {"Yoga", Sport::Other}};
  for (const auto& [name, sport] : names)
    EXPECT_EQ(sportFromName(name), sport) << name;
}

}  // namespace
}  // namespace pk::pklog
