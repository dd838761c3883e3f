// Why a sleeping program wakes: the news the key reader brings besides keys
// (the break key, a resize, a signal), told once each, and the sleep
// itself, which the key reader's loop does. The program asks before it
// sleeps whether anything is there already, and after it wakes sees to
// what woke it; those reads and what it does around them are the
// program's (control/). The break request, set by the break key, stays
// here until a line entry acts on it.
#pragma once

#include <functional>
#include <optional>

#include "console/arrow_events.hpp"
#include "console/key_buffer.hpp"
#include "console/system_keys.hpp"

namespace loramenu {

// Why a waiting program woke, the most pressing first when several came.
enum class Wake {
  Other,   // a signal, or nothing that can be named: the program looks at
           // everything that may want it (a request to end, a stop)
  Resize,  // the terminal changed size: the next frame paints it all
  Break,   // the break key, newly pressed
  Latch,   // a trapped arrow press has latched
  Key,     // a key, a byte of redirected input, or its end, can be taken
};

class WakeNews {
 public:
  // system: while it holds a pause, waiting keys and latched arrows wake
  // no one (they wait for the pause to end), and its end does.
  WakeNews(KeyBuffer& keys, ArrowEvents& arrows, SystemKeys& system)
      : keys_(keys), arrows_(arrows), system_(system) {}
  WakeNews(const WakeNews&) = delete;
  WakeNews& operator=(const WakeNews&) = delete;

  // ---- the key reader ----

  void break_pressed();
  // Something outside the keyboard needs the program's attention: a
  // waiting program wakes, told which.
  void wake(Wake reason = Wake::Other);
  // The loop that polls the terminal, the signals and standard input: the
  // sleep calls it, and it feeds the keyboard, until something has arrived.
  void set_sleeper(std::function<void()> sleeper) { sleeper_ = std::move(sleeper); }

  // ---- the program ----

  // A wake-up or an arrow press is there for the program to see to.
  bool news_waiting() const;
  // The program is about to sleep: held keys go on and, if something is
  // there for it already, it learns why it need not sleep. Otherwise a
  // program that reads redirected input asks for its next byte here.
  std::optional<Wake> arrived();
  // Sleeps until something arrives, and says what. Call it after arrived()
  // has found nothing. Without a sleeper nothing can arrive, and the sleep
  // tells Other at once.
  Wake sleep();

  bool break_requested() const { return break_request_; }
  void clear_break_request() { break_request_ = false; }

  // Tests: called once instead of the sleeper, to make something arrive.
  // When it returns with nothing arrived, the sleep tells Other, so that
  // the program looks at everything that might have woken it.
  void set_idle_hook(std::function<void()> idle) { idle_ = std::move(idle); }

 private:
  // Why a sleeping program would wake now, if it would; the wake-ups that
  // only say so are taken with the answer.
  std::optional<Wake> take_news();

  KeyBuffer& keys_;
  ArrowEvents& arrows_;
  SystemKeys& system_;
  bool break_request_ = false;
  // Wake-ups not yet seen by the program: a new break, a resize, a signal.
  bool break_news_ = false;
  bool resize_news_ = false;
  bool other_news_ = false;
  std::function<void()> sleeper_;
  std::function<void()> idle_;
};

}  // namespace loramenu
