// The root element read, then the reader of its format.
#include "pklog/formats/xml_activities.hpp"

#include "pklog/formats/gpx_reader.hpp"
#include "pklog/formats/tcx_reader.hpp"
#include "pklog/formats/xml_stream.hpp"

namespace pk::pklog {

// Lets the first start tag choose the reader, which goes on with the same stream just inside the
// root and fills the one reading returned here. Any other root fails at its line, before anything
// is gathered.
ActivityReading readXmlActivities(TextSource& source, const std::string& name, Sport untyped) {
  XmlStream xml(source, name);
  ActivityReading reading;
  while (xml.next()) {
    if (xml.node() != XmlStream::Node::kStart) continue;
    if (xml.name() == "TrainingCenterDatabase") {
      readTcx(xml, reading);
    } else if (xml.name() == "gpx") {
      readGpx(xml, untyped, reading);
    } else {
      xml.fail("XML whose root is <" + std::string(xml.name()) + ">, not GPX or TCX");
    }
    return reading;
  }
  xml.fail("no root element");
}

}  // namespace pk::pklog
