#include "console/keyboard.hpp"

#include <algorithm>

namespace loramenu {

bool is_meaningful_key(const KeyText& key) {
  if (key.size() == 1) return static_cast<std::uint8_t>(key[0]) != 253;
  if (!is_extended(key)) return false;
  const int code = extended_code(key);
  return code == 3 || code == 15 || (code >= 16 && code <= 25) || (code >= 30 && code <= 38) ||
         (code >= 44 && code <= 50) || (code >= 59 && code <= 68) || (code >= 71 && code <= 73) ||
         code == 75 || code == 77 || (code >= 79 && code <= 140);
}

namespace {
// The arrow keys raise their events whatever Shift, Ctrl or Alt is held.
std::optional<ArrowEvent> arrow_of(const KeyText& key) {
  if (!is_extended(key)) return std::nullopt;
  switch (extended_code(key)) {
    case ext::up:
    case ext::ctrl_up:
    case ext::alt_up: return ArrowEvent::Up;
    case ext::down:
    case ext::ctrl_down:
    case ext::alt_down: return ArrowEvent::Down;
    default: return std::nullopt;
  }
}
std::size_t index(ArrowEvent e) { return static_cast<std::size_t>(e); }
}  // namespace

std::optional<ArrowEvent> Keyboard::trapped_arrow(const KeyText& key) const {
  const auto arrow = arrow_of(key);
  if (arrow && events_[index(*arrow)].trapping != Trapping::Off) return arrow;
  return std::nullopt;
}

void Keyboard::accept(const KeyText& key) {
  if (const auto arrow = trapped_arrow(key)) {
    // Taken out of the key stream at once, whatever the program is doing.
    events_[index(*arrow)].latch = true;
  } else if (!redirected_) {
    buffer_.push_back(key);
  }
  // With redirected input, terminal keys other than the trapped arrows go
  // nowhere.
}

void Keyboard::keys_read(const std::vector<KeyText>& keys, bool continues_read) {
  if (paced_latch_ && (events_[0].latch || events_[1].latch)) {
    // A paced press was made before anything this read brings: what comes
    // now waits behind it as the rest of its own read does, rather than
    // latch onto it as a second press between the same two boundaries.
    latched_from_read_ = true;
  } else if (!continues_read) {
    latched_from_read_ = buffered_from_read_ = false;
  }
  for (const KeyText& key : keys) {
    const bool arrow = trapped_arrow(key).has_value();
    // Behind a held key every key waits too, so that the order holds;
    // so does all that follows an arrow, until the program has seen it;
    // and an arrow must not overtake the keys of its own read.
    if (!held_.empty() || latched_from_read_ || (arrow && buffered_from_read_)) {
      held_.push_back(key);
      continue;
    }
    accept(key);
    (arrow ? latched_from_read_ : buffered_from_read_) = true;
    if (arrow) paced_latch_ = false;
  }
}

void Keyboard::release_held() {
  latched_from_read_ = false;
  while (!held_.empty()) {
    const bool arrow = trapped_arrow(held_.front()).has_value();
    // An arrow goes on only after every key ahead of it has been taken, and
    // never onto a latch not yet collected, where it would be lost.
    if (arrow && (events_[0].latch || events_[1].latch || !buffer_.empty())) break;
    accept(held_.front());
    held_.pop_front();
    if (arrow) {
      latched_from_read_ = paced_latch_ = true;
      break;
    }
  }
  // A held arrow that latches leaves the keyboard as a key taken does: a
  // keyboard full of held arrows must make room again as it empties.
  note_taken();
}

bool Keyboard::has_room() {
  // Keys held back behind a paced press wait for the program either way:
  // what comes after them waits as well in the kernel as here.
  if (held_.empty() && buffer_.size() < capacity) return true;
  full_ = true;
  return false;
}

void Keyboard::note_taken() {
  // Room again once half of it is free, so that the reader is not woken
  // for every key the program takes.
  if (!full_ || !held_.empty() || buffer_.size() > capacity / 2) return;
  full_ = false;
  if (reader_hook_) reader_hook_();
}

void Keyboard::input_byte(std::uint8_t byte) {
  input_.push_back(byte);
  input_wanted_ = false;
}

void Keyboard::input_ended() { input_ended_ = true; }

void Keyboard::break_pressed() {
  break_request_ = true;
  break_news_ = true;
}

void Keyboard::wake(Wake reason) { (reason == Wake::Resize ? resize_news_ : signal_news_) = true; }

void Keyboard::set_redirected(bool redirected) { redirected_ = redirected; }

bool Keyboard::redirected() const { return redirected_; }

bool Keyboard::source_has_key() const { return redirected_ ? !input_.empty() : !buffer_.empty(); }

bool Keyboard::ended() const { return redirected_ && input_.empty() && input_ended_; }

std::optional<KeyText> Keyboard::take() {
  if (redirected_) {
    if (input_.empty()) return std::nullopt;
    const std::uint8_t byte = input_.front();
    input_.pop_front();
    return character_key(byte);
  }
  if (buffer_.empty()) return std::nullopt;
  KeyText key = std::move(buffer_.front());
  buffer_.pop_front();
  note_taken();
  return key;
}

std::optional<KeyText> Keyboard::take_meaningful() {
  while (auto key = take())
    if (redirected_ || is_meaningful_key(*key)) return key;
  if (ended()) throw InputEnded{};
  return std::nullopt;
}

std::optional<Wake> Keyboard::take_news() {
  std::optional<Wake> why;
  if (source_has_key() || ended()) why = Wake::Key;
  if (events_[0].latch || events_[1].latch) why = Wake::Latch;
  if (break_news_) why = Wake::Break;
  if (resize_news_) why = Wake::Resize;
  if (signal_news_) why = Wake::Signal;
  // Only the most pressing is told, but nothing is lost with the rest: the
  // keys, the latches and the break request stay where they are, and a
  // resize is seen by the next frame whatever woke the program.
  break_news_ = resize_news_ = signal_news_ = false;
  return why;
}

bool Keyboard::news_waiting() const {
  return break_news_ || resize_news_ || signal_news_ || events_[0].latch || events_[1].latch;
}

std::optional<Wake> Keyboard::arrived() {
  release_held();
  if (const auto why = take_news()) return why;
  // Redirected input is read only while the program waits for it.
  const bool ask_for_input = redirected_ && !input_ended_ && !input_wanted_;
  if (redirected_ && !input_ended_) input_wanted_ = true;
  if (ask_for_input && reader_hook_) reader_hook_();
  return std::nullopt;
}

Wake Keyboard::sleep() {
  if (idle_) {
    idle_();
    return take_news().value_or(Wake::Signal);
  }
  for (;;) {
    if (const auto why = take_news()) return *why;
    // Nothing can come: whatever woke the program is for it to look at.
    if (!sleeper_) return Wake::Signal;
    sleeper_();
  }
}

KeyText Keyboard::poll_key() { return take_meaningful().value_or(KeyText{}); }

std::optional<KeyText> Keyboard::take_character_key() {
  while (auto key = take_meaningful())
    if (key->size() == 1) return key;
  return std::nullopt;
}

std::optional<KeyText> Keyboard::take_key() { return take_meaningful(); }

bool Keyboard::key_waiting() const {
  if (redirected_) return !input_.empty();
  return std::any_of(buffer_.begin(), buffer_.end(), is_meaningful_key);
}

std::optional<KeyText> Keyboard::take_any_key() {
  if (buffer_.empty()) return std::nullopt;
  KeyText key = std::move(buffer_.front());
  buffer_.pop_front();
  note_taken();
  return key;
}

void Keyboard::release_held_keys() { release_held(); }

bool Keyboard::at_end_of_input() const { return ended(); }

void Keyboard::flush() {
  buffer_.clear();
  held_.clear();
  note_taken();
}

void Keyboard::enqueue_if_ready(ArrowEvent event) {
  const Event& e = events_[index(event)];
  if (e.pending && e.trapping == Trapping::On && e.handler &&
      std::find(ready_.begin(), ready_.end(), event) == ready_.end())
    ready_.push_back(event);
}

void Keyboard::dequeue(ArrowEvent event) {
  ready_.erase(std::remove(ready_.begin(), ready_.end(), event), ready_.end());
}

void Keyboard::bind_arrow_event(ArrowEvent event, int handler) {
  events_[index(event)].handler = handler;
  enqueue_if_ready(event);
}

void Keyboard::arrow_trapping_on(ArrowEvent event) {
  events_[index(event)].trapping = Trapping::On;
  enqueue_if_ready(event);
}

void Keyboard::arrow_trapping_off(ArrowEvent event) {
  Event& e = events_[index(event)];
  e.trapping = Trapping::Off;
  e.latch = false;
  e.pending = false;
  paced_latch_ = paced_latch_ && (events_[0].latch || events_[1].latch);
  dequeue(event);
}

std::optional<int> Keyboard::step_boundary(bool failure_being_handled) {
  // Up before down when both were pressed since the last boundary.
  for (ArrowEvent event : {ArrowEvent::Up, ArrowEvent::Down}) {
    Event& e = events_[index(event)];
    if (!e.latch) continue;
    e.latch = false;
    if (e.trapping == Trapping::Off || e.pending) continue;
    e.pending = true;
    enqueue_if_ready(event);
  }
  paced_latch_ = false;
  release_held();
  if (failure_being_handled || ready_.empty()) return std::nullopt;
  const ArrowEvent event = ready_.front();
  ready_.pop_front();
  Event& e = events_[index(event)];
  e.pending = false;
  e.trapping = Trapping::Suspended;
  return e.handler;
}

bool Keyboard::break_requested() const { return break_request_; }

void Keyboard::clear_break_request() { break_request_ = false; }

bool Keyboard::input_wanted() const { return input_wanted_; }

void Keyboard::set_reader_hook(std::function<void()> hook) { reader_hook_ = std::move(hook); }

void Keyboard::set_idle_hook(std::function<void()> idle) { idle_ = std::move(idle); }

}  // namespace loramenu
