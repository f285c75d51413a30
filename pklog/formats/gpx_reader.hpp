// GPX: each track an activity. Its distance is summed along each segment's points on the sphere
// (GPX gives none); its time runs from each segment's first to its last point's time (its earliest
// to its latest, were they out of order), summed over the segments (GPX has no moving time: this is
// elapsed time); its start is its first time. The sport is named only by the track's free-text
// type. A route, or a track without times, has no day.
#pragma once

#include "pklog/formats/activity_reading.hpp"
#include "pklog/formats/xml_stream.hpp"

namespace pk::pklog {

// The document after its root element's start tag, gpx, was read; a track without a type is
// `untyped`.
void readGpx(XmlStream& xml, Sport untyped, ActivityReading& reading);

}  // namespace pk::pklog
