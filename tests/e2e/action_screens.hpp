// What the end-to-end tests of the actions share: a collection written into a
// temporary directory, the program started in it, the menu as it looks once
// started (every rebuilt menu must look the same), the error panel, and the
// processes the program starts. The screen checks every test shares are
// menu_screen_checks'.
#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/menu_screen_checks.hpp"
#include "e2e/tmux_driver.hpp"

namespace loramenu::testing::actions {

// LORAMENU.CMD holding these records, one a line, each ended by CR LF.
std::string command_file(const std::vector<std::string>& records);

// The sample collection, whose first entry reads its manual, and that
// manual's lines (CR LF taken off) sixteen to a page.
extern const std::filesystem::path sample_collection;
std::vector<std::vector<std::string>> sample_manual_pages();

// The program started in dir with COMSPEC removed from the environment, so
// that the commands go to /bin/sh whatever the machine running the tests
// has; a test that wants one sets it in the options' environment and clears
// the prefix.
SessionOptions program_using_sh(const TempDir& dir);

// Waits for the first menu, slot 0 highlighted and the program waiting for
// keys, and returns it.
Screen start_menu(TmuxSession& session);

// Cell by cell, glyph and colours, rows first_row to last_row.
bool same_cells(const Screen& a, const Screen& b, int first_row = 1, int last_row = 25);
::testing::AssertionResult screens_match(const Screen& actual, const Screen& expected,
                                         int first_row = 1, int last_row = 25);
// Until the pane shows exactly the expected screen, the cursor's visibility
// included.
::testing::AssertionResult wait_for_screen(TmuxSession& session, const Screen& expected,
                                           std::string_view what,
                                           Timeout timeout = default_timeout);

// From slot 0, one Down at a time, each move waited for before the next.
::testing::AssertionResult move_to_slot(TmuxSession& session, int slot);

using MessageLines = std::array<std::string, 4>;
extern const MessageLines interpreter_lines;
extern const MessageLines file_lines;
extern const MessageLines disk_lines;
extern const MessageLines other_lines;

// Waits for the error panel to ask for RETURN, then checks all of it: the
// red area, the blinking title, the code line, the four message lines.
::testing::AssertionResult wait_for_error_panel(TmuxSession& session, int number, int location,
                                                const MessageLines& lines);

// Polls a condition that is not on the screen.
::testing::AssertionResult eventually(const std::function<bool()>& condition, std::string_view what,
                                      Timeout timeout = default_timeout);
::testing::AssertionResult wait_for_file(const std::filesystem::path& file,
                                         Timeout timeout = default_timeout);

// Processes started from the pane (the program and what it started) whose
// command name is comm.
std::vector<pid_t> processes_named(const TmuxSession& session, std::string_view comm);
::testing::AssertionResult wait_for_process(const TmuxSession& session, std::string_view comm,
                                            Timeout timeout = default_timeout);

}  // namespace loramenu::testing::actions
