// The two system keys besides the arrows and the break, in the forms a
// terminal can send: Ctrl+S, the pause key, and Ctrl+P, the printer echo's
// switch (Ctrl+Num Lock and Ctrl+PrtSc on a PC keyboard). Both are seen the
// moment they are read, like a trapped arrow: the pause key is taken out of
// the key stream, and so is the key that ends a pause; the echo's switch
// stays in it as Ctrl+PrtSc's key, for the reads to skip or refuse. What a
// pause and a switch do, at the next step boundary or at once in a line
// entry, is the program's (control/).
#pragma once

#include "console/key_text.hpp"

namespace loramenu {

class SystemKeys {
 public:
  static constexpr std::uint8_t pause_key = 19;   // Ctrl+S
  static constexpr std::uint8_t switch_key = 16;  // Ctrl+P

  // ---- the detector ----

  // A key as it is read from the terminal, after the trapped arrows: true
  // when it is taken out of the stream here. The echo's switch is changed
  // into Ctrl+PrtSc's key and goes on.
  bool take(KeyText& key);
  // The break key ends a pause, and is not swallowed.
  void break_pressed() { end_pause(); }

  // ---- the program ----

  bool paused() const { return paused_; }
  // A pause has ended since the program last asked: a sleeping program
  // wakes for it.
  bool take_pause_ended();
  // The echo is to be switched: told once, and only when an odd number of
  // switches came since the program last asked.
  bool take_switch();

 private:
  void end_pause();

  bool paused_ = false;
  bool pause_ended_ = false;
  bool switch_ = false;
};

}  // namespace loramenu
