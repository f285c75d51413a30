// FIT, the binary files most watches write: the activities its session messages give (a
// triathlon's file holds a swim, a ride and a run), read as a stream a buffer at a time, so that
// a file's length costs no memory. Several FIT files chained in one stream are read one after
// another; each is checked whole (its header's and its own check value) before any of its
// sessions is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pklog/formats/activity.hpp"
#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

// The bytes looksLikeFit needs.
inline constexpr std::size_t kFitHeadSize = 12;

// Whether a file's first bytes are a FIT file header (".FIT" at offset 8).
bool looksLikeFit(std::string_view firstBytes);

// Every session of every FIT file in `source`, in file order. Bytes that are not FIT, a damaged
// or cut-short file, or a session with no start time is a PklogError naming the input by `name`
// and saying what is wrong; nothing is given then. A file with no session (settings, a course)
// gives none. Each activity's source is `name`, with ", session N" where there are several.
std::vector<Activity> readFitActivities(TextSource& source, const std::string& name);
std::vector<Activity> readFitActivities(std::string_view bytes, const std::string& name);

// The same from a file ("-" for standard input), unpacked first when it is gzip.
std::vector<Activity> readFitFile(const std::string& path, const std::string& name);

}  // namespace pk::pklog
