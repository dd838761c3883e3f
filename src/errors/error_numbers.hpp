// Error numbers: what a failure reports, by name, and the text of each. The
// numbers and their texts are the system's own; who raises them is said
// where they are raised. Location codes, the other half of what the error
// panel shows, live in location_codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace loramenu {

// 1 to 255 are ordinary failures, handed to the installed handler; from
// 36864 (hex 9000) up they are fatal and always end the program.
using ErrorNumber = std::uint16_t;

constexpr ErrorNumber last_ordinary_error = 255;
constexpr ErrorNumber first_fatal_error = 36864;

namespace err {

// Ordinary failures.
constexpr ErrorNumber illegal_function_call = 5;
constexpr ErrorNumber out_of_memory = 7;
constexpr ErrorNumber out_of_string_space = 14;
constexpr ErrorNumber device_timeout = 24;
constexpr ErrorNumber device_fault = 25;
constexpr ErrorNumber out_of_paper = 27;
constexpr ErrorNumber bad_file_name_or_number = 52;
constexpr ErrorNumber file_not_found = 53;
constexpr ErrorNumber bad_file_mode = 54;
constexpr ErrorNumber file_already_open = 55;
constexpr ErrorNumber device_io_error = 57;
constexpr ErrorNumber disk_full = 61;
constexpr ErrorNumber input_past_end = 62;
constexpr ErrorNumber bad_file_name = 64;
constexpr ErrorNumber device_unavailable = 68;
constexpr ErrorNumber permission_denied = 70;
constexpr ErrorNumber disk_not_ready = 71;
constexpr ErrorNumber disk_media_error = 72;
constexpr ErrorNumber path_file_access_error = 75;
constexpr ErrorNumber path_not_found = 76;

// Fatal conditions: these never reach a handler.
constexpr ErrorNumber requires_dos_2_10 = 38912;
constexpr ErrorNumber fatal_out_of_memory = 38914;
constexpr ErrorNumber memory_arena_error = 38915;
constexpr ErrorNumber far_heap_corrupt = 38916;

}  // namespace err

// The text of a number: the message table, the fatal table, or
// "Unprintable error" for a number that has neither.
std::string_view error_text(ErrorNumber number);

}  // namespace loramenu
