// A file that another file names by a relative path (a site's CSV naming each activity's file),
// opened only inside the naming file's folder: no absolute path, no "..", no symbolic link on
// the way, so that a CSV from elsewhere cannot make pklog read outside the export it came with.
#pragma once

#include <string>
#include <string_view>

namespace pk::pklog {

// A descriptor open for reading, or -1 when no such file is there. A path that would leave the
// folder, or a link on it, is a PklogError that `name` starts.
int openInside(const std::string& folder, std::string_view relative, const std::string& name);

}  // namespace pk::pklog
