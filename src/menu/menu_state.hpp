// The menu's state: the highlighted slot and its two neighbours, rewritten
// each time a slot becomes the highlighted one.
#pragma once

#include <string>

namespace loramenu {

struct MenuState {
  int slot = 0;
  std::string selected_name, previous_name, next_name;
  int selected_row = 10, previous_row = 17, next_row = 11;
  std::string argument, kind;
};

}  // namespace loramenu
