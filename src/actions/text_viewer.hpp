// The text viewer: a file paged sixteen lines at a time in rows 7 to 24
// under a title bar on row 6, forward only, until Q or the end of the file.
// Lines end at CR LF, a lone CR or a lone LF; a document in UTF-8 is shown
// through the PC's cells (commands/utf8_text).
#pragma once

#include <string>
#include <string_view>

#include "commands/input_files.hpp"
#include "console/text_screen.hpp"
#include "state/program_state.hpp"

namespace loramenu {

inline constexpr std::string_view documentation_title =
    "                                 DOCUMENTATION                                  ";
inline constexpr std::string_view listing_title =
    "                                LISTING OF FILES                                ";

RestartPoint view_text_file(ProgramControl& control, TextScreen& screen, InputFiles& files,
                            bool& viewer_used, std::string_view title,
                            const std::string& file_name);

static_assert(documentation_title.size() == 80);
static_assert(listing_title.size() == 80);

}  // namespace loramenu
