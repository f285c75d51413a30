// The rows of a JSON import: an array of objects (export --format json) or one object per line
// (ndjson), keyed by the CSV's column names; a null or absent measure leaves the log's value.
#pragma once

#include <string>

#include "pklog/formats/import_columns.hpp"
#include "pklog/formats/text_source.hpp"

namespace pk::pklog {

// Every object into the table as it is read, or a PklogError at its line.
void readJsonRows(TextSource& source, bool oneObjectPerLine, const std::string& name,
                  RowTable& table);

}  // namespace pk::pklog
