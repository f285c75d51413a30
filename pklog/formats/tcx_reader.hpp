// TCX: each Activity's sport (its Sport attribute) and laps. The laps' DistanceMeters and
// TotalTimeSeconds summed are its distance and moving time; from the first lap's StartTime to the
// end of the last lap or track point is its elapsed time. A course has no day.
#pragma once

#include "pklog/formats/activity_reading.hpp"
#include "pklog/formats/xml_stream.hpp"

namespace pk::pklog {

// The document after its root element's start tag, TrainingCenterDatabase, was read.
void readTcx(XmlStream& xml, ActivityReading& reading);

}  // namespace pk::pklog
