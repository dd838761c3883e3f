// The menu's state: the highlighted slot and what RETURN there acts on,
// rewritten each time a slot becomes the highlighted one.
#pragma once

#include <string>

namespace loramenu {

struct MenuState {
  int slot = 0;
  std::string argument, kind;
};

}  // namespace loramenu
