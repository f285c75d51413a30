// The GPX elements read, by the element each sits in; waypoints and everything else passed over.
#include "pklog/formats/gpx_reader.hpp"

#include <cmath>
#include <vector>

#include "pklog/formats/activity_times.hpp"
#include "pklog/formats/decimal_text.hpp"
#include "pklog/formats/great_circle.hpp"
#include "pklog/formats/sport_names.hpp"

namespace pk::pklog {

namespace {

// Turns a stream of XML events into one activity for each dated track, and a line in the reading's
// undated list for each route or undated track. A path of open elements tells where each event
// sits. The track under way lives in one optional, filled at its start tag and emptied at its end
// tag, so points outside a track are ignored. Points add distance as their tags open, time texts
// widen the segment's range, and the segment's end adds that range to the track's seconds.
struct Point {
  double latitude, longitude;
};

struct Track {
  std::string type;
  std::string name;
  double metres = 0;
  double seconds = 0;
  std::optional<double> start;
  std::optional<Point> last;  // of this segment
  // The segment's earliest and latest times: a track edited by hand may have points out of order.
  std::optional<double> segmentFirst, segmentLast;
};

// A missing attribute, text that is no number and a value beyond the limit all end in the same
// error. With a limit of 90, 90 passes and 90.5 fails.
double coordinate(const XmlStream& xml, const char* name, double limit) {
  const std::optional<std::string> text = xml.attribute(name);
  const std::optional<double> value = text ? decimalNumber(*text) : std::nullopt;
  if (!value || std::fabs(*value) > limit) {
    xml.fail(std::string("trkpt: no ") + name + " from -" + std::to_string(int(limit)) + " to " +
             std::to_string(int(limit)));
  }
  return *value;
}

// Gives "track 2 (Evening run)", or just "track 2" when the name is empty.
std::string named(const std::string& what, int number, const std::string& name) {
  return what + " " + std::to_string(number) + (name.empty() ? "" : " (" + name + ")");
}

}  // namespace

void readGpx(XmlStream& xml, Sport untyped, ActivityReading& reading) {
  ElementPath path("gpx");
  std::optional<Track> track;
  // Counted at the start tag, dated or not, so the number in a message is the track's place in the
  // file.
  int tracks = 0;
  int routes = 0;
  std::string routeName;
  while (xml.next()) {
    switch (xml.node()) {
      case XmlStream::Node::kStart: {
        const std::string_view name = xml.name();
        if (name == "trk" && path.parent(0) == "gpx") {
          ++tracks;
          track.emplace();
        } else if (name == "rte" && path.parent(0) == "gpx") {
          ++routes;
          routeName.clear();
        } else if (name == "trkseg" && track) {
          // Forgetting the last point and times keeps a pause between segments out of both sums:
          // 07:00 to 07:10 and 07:30 to 07:45 give 600 + 900 = 1500 seconds, not 2700.
          track->last.reset();
          track->segmentFirst.reset();
          track->segmentLast.reset();
        } else if (name == "trkpt" && track && path.parent(0) == "trkseg") {
          const Point point{coordinate(xml, "lat", 90), coordinate(xml, "lon", 180)};
          // A segment's first point has nothing to be measured from and adds no distance.
          if (track->last) {
            track->metres += greatCircleMetres(track->last->latitude, track->last->longitude,
                                               point.latitude, point.longitude);
          }
          track->last = point;
        }
        // Entered only after the tests above, so parent(0) there is the element around the new
        // one.
        path.enter(name);
        break;
      }
      case XmlStream::Node::kEnd: {
        // Left before the tests below, so parent(0) is again the element around the one that
        // closed.
        path.leave();
        const std::string_view name = xml.name();
        // A segment without times adds no seconds, though its distance still counts. Both ends are
        // set together, so testing one is enough.
        if (name == "trkseg" && track && track->segmentFirst) {
          track->seconds += *track->segmentLast - *track->segmentFirst;
        } else if (name == "rte" && path.parent(0) == "gpx") {
          reading.undated.push_back(xml.fileName() + ": " + named("route", routes, routeName) +
                                    ": a route has no times, so no day: nothing written");
        } else if (name == "trk" && track) {
          const std::string where = xml.fileName() + ", " + named("track", tracks, track->name);
          if (!track->start) {
            reading.undated.push_back(where +
                                      ": its points have no times, so no day: nothing "
                                      "written");
          } else {
            Activity done;
            done.sport = track->type.empty() ? untyped : sportFromName(track->type);
            done.sportName = track->type;
            // Floor rounds down before 1970 too: -0.5 becomes -1, where a bare cast would give 0.
            done.startUtc = static_cast<std::int64_t>(std::floor(*track->start));
            done.metres = track->metres;
            done.elapsedSeconds = track->seconds;
            done.source = where;
            reading.activities.push_back(std::move(done));
          }
          track.reset();
        }
        break;
      }
      case XmlStream::Node::kText: {
        // Tested before the check for a track, since a route stands outside one. The parent test
        // keeps a route point's own name out.
        if (path.parent(1) == "rte" && path.parent(0) == "name")
          routeName = std::string(trimmed(xml.text()));
        if (!track) break;
        if (path.parent(1) == "trk") {
          if (path.parent(0) == "type") track->type = std::string(trimmed(xml.text()));
          if (path.parent(0) == "name") track->name = std::string(trimmed(xml.text()));
        } else if (path.parent(0) == "time" && path.parent(1) == "trkpt") {
          const std::optional<double> at = isoDateTime(trimmed(xml.text()));
          if (!at) xml.fail("time: not a date and time of the form 2024-05-01T07:30:00Z");
          // The first time sets both ends, and a later one can only widen them: 10, 30, 20 give 10
          // to 30.
          if (!track->segmentFirst || *at < *track->segmentFirst) track->segmentFirst = at;
          if (!track->segmentLast || *at > *track->segmentLast) track->segmentLast = at;
          // Not reset between segments, so it ends as the earliest time of the whole track.
          if (!track->start || *at < *track->start) track->start = at;
        }
        break;
      }
    }
  }
}

}  // namespace pk::pklog
