// Records to comma-separated text (or separated by another character) that the CSV reader reads
// back field for field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pk::pklog {

// The field as it stands when it needs no quotes, otherwise quoted with its quotes doubled.
std::string csvField(std::string_view value, char separator = ',');

// The fields joined by the separator, ended by LF.
std::string csvLine(const std::vector<std::string>& fields, char separator = ',');

}  // namespace pk::pklog
