// Every step of the program has a fixed number, its location code. A failure
// carries the code of the step that was running; the error panel and the
// fatal report show it. Codes are grouped by subsystem in thousands.
#pragma once

#include <cstdint>
#include <string>

namespace loramenu {

// The number of the program step that was running when a failure struck.
using LocationCode = std::uint16_t;

}  // namespace loramenu

namespace loramenu::loc {

// Start sequence and exit screen.
constexpr LocationCode start_clear = 1010;
constexpr LocationCode start_install_panel = 1020;
constexpr LocationCode start_reset_window = 1030;
constexpr LocationCode start_trapping_off = 1040;
constexpr LocationCode start_banner = 1050;
constexpr LocationCode start_load = 1060;
constexpr LocationCode start_frame = 1070;
constexpr LocationCode start_menu_entry = 1080;
constexpr LocationCode exit_close = 1110;
constexpr LocationCode exit_clear = 1120;
constexpr LocationCode exit_bar = 1130;
constexpr LocationCode exit_end = 1160;

// Loading the command table.
constexpr LocationCode load_install_fallback = 1400;
constexpr LocationCode load_open = 1405;
constexpr LocationCode load_end_test = 1430;
constexpr LocationCode load_read_record = 1440;
constexpr LocationCode load_exit_slot = 1450;
constexpr LocationCode load_about_slot = 1460;
constexpr LocationCode load_fill_names = 1470;
constexpr LocationCode load_close = 1480;
constexpr LocationCode load_fallback = 1490;

// Menu.
constexpr LocationCode menu_slot_state = 2110;
constexpr LocationCode menu_poll = 2140;
constexpr LocationCode menu_dispatch = 2150;

// Running a command.
constexpr LocationCode run_reset_window = 4010;
constexpr LocationCode run_clear = 4020;
constexpr LocationCode run_cursor = 4025;
constexpr LocationCode run_command = 4030;
constexpr LocationCode run_clear_after = 4040;

// Text viewer.
constexpr LocationCode view_title = 5010;
constexpr LocationCode view_window = 5020;
constexpr LocationCode view_clear = 5030;
constexpr LocationCode view_flag = 5040;
constexpr LocationCode view_install_panel = 5045;
constexpr LocationCode view_open = 5050;
constexpr LocationCode view_page = 5070;
constexpr LocationCode view_count = 5080;
constexpr LocationCode view_end_test = 5110;
constexpr LocationCode view_read_line = 5120;
constexpr LocationCode view_page_prompt = 5130;
constexpr LocationCode view_page_key = 5140;
constexpr LocationCode view_end_prompt = 5150;
constexpr LocationCode view_end_key = 5160;
constexpr LocationCode view_close = 5170;
constexpr LocationCode view_clear_after = 5180;

// About panel and the unrecognised-kind notice.
constexpr LocationCode about_trapping_off = 6010;
constexpr LocationCode about_fill = 6020;
constexpr LocationCode about_texts = 6030;
constexpr LocationCode about_edge = 6080;
constexpr LocationCode about_prompt = 6090;
constexpr LocationCode about_erase = 6100;
constexpr LocationCode notice_texts = 6210;
constexpr LocationCode notice_prompt = 6240;
constexpr LocationCode notice_erase = 6250;

// Error panel.
constexpr LocationCode panel_trapping_off = 7010;
constexpr LocationCode panel_fill = 7020;
constexpr LocationCode panel_title = 7030;
constexpr LocationCode panel_code = 7040;
constexpr LocationCode panel_messages = 7060;
constexpr LocationCode panel_prompt = 7070;
constexpr LocationCode panel_erase = 7080;
constexpr LocationCode panel_close = 7090;
constexpr LocationCode panel_window = 7100;
constexpr LocationCode panel_title_bar = 7110;
constexpr LocationCode panel_footer = 7120;
constexpr LocationCode panel_flag = 7130;
constexpr LocationCode panel_clear_table = 7140;
constexpr LocationCode panel_resume = 7150;

// The fixed identification of a step's place in the program, as the fatal
// report prints it: four hexadecimal digits, a colon and four more.
std::string address_of(LocationCode code);

}  // namespace loramenu::loc
