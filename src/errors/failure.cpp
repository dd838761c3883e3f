/*
 * Throws error numbers as exceptions that carry nothing else, and finds the wording for a number
 * by searching one table from the top, so the table's order does not matter.
 */
#include "errors/failure.hpp"

#include <array>
#include <utility>

namespace loramenu {

void raise_failure(ErrorNumber number) { throw Failure{number}; }

namespace {

// The failures this program raises or classifies, then the fatal conditions.
constexpr std::array<std::pair<ErrorNumber, std::string_view>, 24> messages{{
    {5, "Illegal function call"},
    {7, "Out of memory"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {38912, "Requires DOS 2.10 or later"},
    {38914, "Out of memory"},
    {38915, "DOS memory-arena error"},
    {38916, "Far heap corrupt"},
}};

}  // namespace

// The result views a string literal and stays valid for the whole run. Both 7 and 38914 give "Out
// of memory", so a text does not identify its number.
std::string_view error_text(ErrorNumber number) {
  for (const auto& [n, text] : messages)
    if (n == number) return text;
  return "Unprintable error";
}

}  // namespace loramenu
