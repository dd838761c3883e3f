/*
 * Finds the message for an error number by searching a fixed table from the top, with one general
 * text for a number that has no row.
 */
#include "errors/error_numbers.hpp"

#include <array>
#include <utility>

namespace loramenu {

namespace {

// The failures this program raises or classifies, then the fatal conditions.
constexpr std::array<std::pair<ErrorNumber, std::string_view>, 24> messages{{
    {err::illegal_function_call, "Illegal function call"},
    {err::out_of_memory, "Out of memory"},
    {err::out_of_string_space, "Out of string space"},
    {err::device_timeout, "Device timeout"},
    {err::device_fault, "Device fault"},
    {err::out_of_paper, "Out of paper"},
    {err::bad_file_name_or_number, "Bad file name or number"},
    {err::file_not_found, "File not found"},
    {err::bad_file_mode, "Bad file mode"},
    {err::file_already_open, "File already open"},
    {err::device_io_error, "Device I/O error"},
    {err::disk_full, "Disk full"},
    {err::input_past_end, "Input past end of file"},
    {err::bad_file_name, "Bad file name"},
    {err::device_unavailable, "Device unavailable"},
    {err::permission_denied, "Permission denied"},
    {err::disk_not_ready, "Disk not ready"},
    {err::disk_media_error, "Disk-media error"},
    {err::path_file_access_error, "Path/File access error"},
    {err::path_not_found, "Path not found"},
    {err::requires_dos_2_10, "Requires DOS 2.10 or later"},
    {err::fatal_out_of_memory, "Out of memory"},
    {err::memory_arena_error, "DOS memory-arena error"},
    {err::far_heap_corrupt, "Far heap corrupt"},
}};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run. Rows need no order,
// and two numbers may share a text, as "Out of memory" does. The array's size has to match its
// rows: a larger one would add pairs of 0 and an empty text, which a lookup of 0 could then find.
std::string_view error_text(ErrorNumber number) {
  for (const auto& [n, text] : messages)
    if (n == number) return text;
  return "Unprintable error";
}

}  // namespace loramenu
