// An activity file in XML, TCX or GPX as its root element says.
#pragma once

#include <string>

#include "pklog/formats/activity_reading.hpp"
#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

// The activities of the file named `name`; a track without a sport is `untyped`. A PklogError
// for XML that is neither, or that is not well formed.
ActivityReading readXmlActivities(TextSource& source, const std::string& name, Sport untyped);

}  // namespace pk::pklog
