// The menu's state: the highlighted slot, rewritten each time a slot
// becomes the highlighted one. What RETURN there acts on is the table's
// entry for it.
#pragma once

namespace loramenu {

struct MenuState {
  int slot = 0;
};

}  // namespace loramenu
