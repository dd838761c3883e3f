// The keyboard as the program sees it, in its four jobs: the buffer of
// typed keys (key_buffer), the arrow events with their trapping and the
// pacing of bundled presses (arrow_events), the pause key and the printer
// echo's switch (system_keys), and the news that wakes a sleeping program
// (wake_news). The key reader (host/) feeds them, one
// read at a time, at every step and in every wait; decoding terminal bytes
// into keys is the key decoder's job. All of it runs on the program's one
// thread; how it fits the steps and the deliveries is told at the restart
// loop (control/restart_loop.hpp).
#pragma once

#include "console/arrow_events.hpp"
#include "console/key_buffer.hpp"
#include "console/wake_news.hpp"

namespace loramenu {

struct Keyboard {
  Keyboard() = default;
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  KeyBuffer keys;
  SystemKeys system;
  ArrowEvents arrows{keys, system};
  WakeNews news{keys, arrows, system};
};

}  // namespace loramenu
