#include "console/wake_news.hpp"

namespace loramenu {

void WakeNews::break_pressed() {
  break_request_ = true;
  break_news_ = true;
  system_.break_pressed();
}

void WakeNews::wake(Wake reason) { (reason == Wake::Resize ? resize_news_ : other_news_) = true; }

std::optional<Wake> WakeNews::take_news() {
  std::optional<Wake> why;
  // A paused program must not spin on what waits for the pause to end.
  const bool paused = system_.paused();
  if (!paused && keys_.has_news()) why = Wake::Key;
  if (system_.take_pause_ended()) why = Wake::Key;
  if (!paused && arrows_.latched()) why = Wake::Latch;
  if (break_news_) why = Wake::Break;
  if (resize_news_) why = Wake::Resize;
  if (other_news_) why = Wake::Other;
  // Only the most pressing is told, but nothing is lost with the rest: the
  // keys, the latches and the break request stay where they are, and a
  // resize is seen by the next frame whatever woke the program.
  break_news_ = resize_news_ = other_news_ = false;
  return why;
}

bool WakeNews::news_waiting() const {
  return break_news_ || resize_news_ || other_news_ || arrows_.latched();
}

std::optional<Wake> WakeNews::arrived() {
  arrows_.release_held();
  if (const auto why = take_news()) return why;
  // Redirected input is read only while the program waits for it.
  keys_.want_input();
  return std::nullopt;
}

Wake WakeNews::sleep() {
  if (idle_) {
    idle_();
    return take_news().value_or(Wake::Other);
  }
  for (;;) {
    if (const auto why = take_news()) return *why;
    // Nothing can come: whatever woke the program is for it to look at.
    if (!sleeper_) return Wake::Other;
    sleeper_();
  }
}

}  // namespace loramenu
