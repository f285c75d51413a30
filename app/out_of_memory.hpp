// The report of a run that ran out of memory. By then nothing can be allocated, nor an exception
// thrown (the exception needs memory too), so the report is a constant, written as it stands.
#pragma once

#include <string_view>

namespace pk {

namespace site {
// The places in the whole run that raise a run-time error (the 500s).
inline constexpr int kOutOfMemory = 501;
}  // namespace site

// The report of run-time error 7 (not enough memory) at site::kOutOfMemory.
inline constexpr std::string_view kOutOfMemoryReport = "Error 7  at pgm-ctr: 501 ";

}  // namespace pk
