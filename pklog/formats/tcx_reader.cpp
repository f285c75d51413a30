// The TCX elements read, by the element each sits in; everything else is passed over.
#include "pklog/formats/tcx_reader.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pklog/formats/activity_times.hpp"
#include "pklog/formats/decimal_text.hpp"
#include "pklog/formats/sport_names.hpp"

namespace pk::pklog {

namespace {

// What is gathered between one Activity's start and end tags, for readTcx to turn into a single
// reading. Lap figures are added up as their text nodes arrive, while the start only moves earlier
// and the end only later. lapStart is set only while a Lap is open, which is how text inside a lap
// is told from text elsewhere in the activity.
struct TcxActivity {
  std::string sport;
  std::optional<double> start;  // the first lap's
  double metres = 0;
  double moving = 0;
  double end = 0;  // the latest lap end or track point
  int laps = 0;
  std::optional<double> lapStart;
  double lapTime = 0;
};

// The text node just given, as a number; fail() does not return, so the value is present at the
// end. The element's name serves only the message.
double numberIn(const XmlStream& xml, std::string_view element) {
  const std::optional<double> value = decimalNumber(xml.text());
  if (!value || *value < 0) xml.fail(std::string(element) + ": not a number of 0 or more");
  return *value;
}

}  // namespace

void readTcx(XmlStream& xml, ActivityReading& reading) {
  // The root's start tag was taken from the stream before this call, so the path begins with it.
  ElementPath path("TrainingCenterDatabase");
  std::optional<TcxActivity> activity;
  int activities = 0;
  int courses = 0;
  while (xml.next()) {
    switch (xml.node()) {
      case XmlStream::Node::kStart: {
        const std::string_view name = xml.name();
        if (name == "Activity") {
          ++activities;
          activity.emplace();
          activity->sport = xml.attribute("Sport").value_or("");
        } else if (name == "Course" && path.parent(0) == "Courses") {
          ++courses;
          reading.undated.push_back(xml.fileName() + ": course " + std::to_string(courses) +
                                    ": a course has no day: nothing written");
        } else if (name == "Lap" && activity && path.parent(0) == "Activity") {
          const std::optional<std::string> start = xml.attribute("StartTime");
          const std::optional<double> at = start ? isoDateTime(*start) : std::nullopt;
          if (!at) xml.fail("Lap: no StartTime of the form 2024-05-01T07:30:00Z");
          activity->lapStart = at;
          activity->lapTime = 0;
          // The earliest start counts, whatever order the laps stand in.
          if (!activity->start || *at < *activity->start) activity->start = at;
          ++activity->laps;
        }
        // Entered only after the checks above, so that parent(0) there is the enclosing element
        // and not the one starting.
        path.enter(name);
        break;
      }
      case XmlStream::Node::kEnd:
        path.leave();
        if (xml.name() == "Lap" && activity && activity->lapStart) {
          // Worked out at the end tag, when the lap's TotalTimeSeconds has been read; a lap
          // without one ends where it starts.
          activity->end = std::max(activity->end, *activity->lapStart + activity->lapTime);
          activity->lapStart.reset();
        } else if (xml.name() == "Activity" && activity) {
          const std::string where = xml.fileName() + ", activity " + std::to_string(activities);
          if (!activity->start) {
            reading.undated.push_back(where + ": no laps, so no day: nothing written");
          } else {
            Activity done;
            done.sport = sportFromName(activity->sport);
            done.sportName = activity->sport;
            // Rounded down, so that a start with a fraction of a second stays in the second it
            // fell in, before 1970 too.
            done.startUtc = static_cast<std::int64_t>(std::floor(*activity->start));
            done.metres = activity->metres;
            done.movingSeconds = activity->moving;
            // Never less than the moving time: laps of 600 s starting at 1000 and 1500 end at
            // 2100, which gives 1100 s, yet 1200 s were moved, so 1200 is kept.
            done.elapsedSeconds = std::max(activity->end - *activity->start, activity->moving);
            done.source = where;
            reading.activities.push_back(std::move(done));
          }
          activity.reset();
        }
        break;
      case XmlStream::Node::kText:
        if (!activity) break;
        // Only direct children of the Lap: a Trackpoint's own DistanceMeters has Trackpoint as
        // parent(1) and is not added.
        if (path.parent(1) == "Lap" && activity->lapStart) {
          if (path.parent(0) == "TotalTimeSeconds") {
            activity->lapTime = numberIn(xml, "TotalTimeSeconds");
            activity->moving += activity->lapTime;
          } else if (path.parent(0) == "DistanceMeters") {
            activity->metres += numberIn(xml, "DistanceMeters");
          }
        } else if (path.parent(0) == "Time" && path.parent(1) == "Trackpoint") {
          // A track point's time that cannot be read is passed over, unlike a lap's StartTime,
          // since it could only move the end later.
          if (const std::optional<double> at = isoDateTime(trimmed(xml.text())))
            activity->end = std::max(activity->end, *at);
        }
        break;
    }
  }
}

}  // namespace pk::pklog
