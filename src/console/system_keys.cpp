#include "console/system_keys.hpp"

#include <utility>

namespace loramenu {

namespace {
// Ins toggles a mode on a PC keyboard, as the shift keys do, and leaves a
// pause as it is; terminals send the shift keys alone not at all.
bool ends_pause(const KeyText& key) { return !(is_extended(key) && extended_code(key) == ext::insert); }
}  // namespace

bool SystemKeys::take(KeyText& key) {
  if (key.size() == 1 && character_code(key) == pause_key) {
    paused_ = true;
    return true;
  }
  if (paused_ && ends_pause(key)) {
    end_pause();
    return true;
  }
  if (key.size() == 1 && character_code(key) == switch_key) {
    switch_ = !switch_;
    key = extended_key(ext::ctrl_prtsc);
  }
  return false;
}

void SystemKeys::end_pause() {
  if (!paused_) return;
  paused_ = false;
  pause_ended_ = true;
}

bool SystemKeys::take_pause_ended() { return std::exchange(pause_ended_, false); }

bool SystemKeys::take_switch() { return std::exchange(switch_, false); }

}  // namespace loramenu
