// The dialogue that records one day: the date, the four measures, one record written.
#pragma once

namespace pk {

void runDataEntry();

}  // namespace pk
