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

std::optional<ArrowEvent> Keyboard::trapped_arrow(const KeyText& key, const Lock&) const {
  const auto arrow = arrow_of(key);
  if (arrow && events_[index(*arrow)].trapping != Trapping::Off) return arrow;
  return std::nullopt;
}

void Keyboard::accept(const KeyText& key, const Lock& lock) {
  if (const auto arrow = trapped_arrow(key, lock)) {
    // Taken out of the key stream at once, whatever the program is doing.
    events_[index(*arrow)].latch = true;
  } else if (!redirected_) {
    buffer_.push_back(key);
  }
  // With redirected input, terminal keys other than the trapped arrows go
  // nowhere.
}

void Keyboard::keys_read(const std::vector<KeyText>& keys, bool continues_read) {
  {
    Lock lock(mutex_);
    if (!continues_read) latched_from_read_ = buffered_from_read_ = false;
    for (const KeyText& key : keys) {
      const bool arrow = trapped_arrow(key, lock).has_value();
      // Behind a held key every key waits too, so that the order holds;
      // so does all that follows an arrow, until the program has seen it;
      // and an arrow must not overtake the keys of its own read.
      if (!held_.empty() || latched_from_read_ || (arrow && buffered_from_read_)) {
        held_.push_back(key);
        continue;
      }
      accept(key, lock);
      (arrow ? latched_from_read_ : buffered_from_read_) = true;
    }
  }
  arrived_.notify_all();
}

void Keyboard::release_held(const Lock& lock) {
  latched_from_read_ = false;
  while (!held_.empty()) {
    const bool arrow = trapped_arrow(held_.front(), lock).has_value();
    // An arrow goes on only after every key ahead of it has been taken, and
    // never onto a latch not yet collected, where it would be lost.
    if (arrow && (events_[0].latch || events_[1].latch || !buffer_.empty())) break;
    accept(held_.front(), lock);
    held_.pop_front();
    if (arrow) {
      latched_from_read_ = true;
      break;
    }
  }
  // A held arrow that latches leaves the keyboard as a key taken does: a
  // keyboard full of held arrows must make room again as it empties.
  note_taken(lock);
}

bool Keyboard::has_room() {
  Lock lock(mutex_);
  if (buffer_.size() + held_.size() < capacity) return true;
  full_ = true;
  return false;
}

void Keyboard::note_taken(const Lock&) {
  // Room again once half of it is free, so that the reader is not woken
  // for every key the program takes.
  if (!full_ || buffer_.size() + held_.size() > capacity / 2) return;
  full_ = false;
  if (reader_hook_) reader_hook_();
}

void Keyboard::input_byte(std::uint8_t byte) {
  {
    Lock lock(mutex_);
    input_.push_back(byte);
    input_wanted_ = false;
  }
  arrived_.notify_all();
}

void Keyboard::input_ended() {
  {
    Lock lock(mutex_);
    input_ended_ = true;
  }
  arrived_.notify_all();
}

void Keyboard::break_pressed() {
  {
    Lock lock(mutex_);
    break_request_ = true;
    break_news_ = true;
  }
  arrived_.notify_all();
}

void Keyboard::wake(Wake reason) {
  {
    Lock lock(mutex_);
    (reason == Wake::Resize ? resize_news_ : signal_news_) = true;
  }
  arrived_.notify_all();
}

void Keyboard::set_redirected(bool redirected) {
  Lock lock(mutex_);
  redirected_ = redirected;
}

bool Keyboard::redirected() const {
  Lock lock(mutex_);
  return redirected_;
}

bool Keyboard::source_has_key(const Lock&) const {
  return redirected_ ? !input_.empty() : !buffer_.empty();
}

bool Keyboard::ended(const Lock&) const { return redirected_ && input_.empty() && input_ended_; }

std::optional<KeyText> Keyboard::take(const Lock& lock) {
  if (redirected_) {
    if (input_.empty()) return std::nullopt;
    const std::uint8_t byte = input_.front();
    input_.pop_front();
    return character_key(byte);
  }
  if (buffer_.empty()) return std::nullopt;
  KeyText key = std::move(buffer_.front());
  buffer_.pop_front();
  note_taken(lock);
  return key;
}

std::optional<KeyText> Keyboard::take_meaningful(const Lock& lock) {
  while (auto key = take(lock))
    if (redirected_ || is_meaningful_key(*key)) return key;
  if (ended(lock)) throw InputEnded{};
  return std::nullopt;
}

std::optional<Wake> Keyboard::take_news(const Lock& lock) {
  std::optional<Wake> why;
  if (source_has_key(lock) || ended(lock)) why = Wake::Key;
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
  Lock lock(mutex_);
  return break_news_ || resize_news_ || signal_news_ || events_[0].latch || events_[1].latch;
}

std::optional<Wake> Keyboard::arrived() {
  Lock lock(mutex_);
  release_held(lock);
  if (const auto why = take_news(lock)) return why;
  // Redirected input is read only while the program waits for it.
  const bool ask_for_input = redirected_ && !input_ended_ && !input_wanted_;
  if (redirected_ && !input_ended_) input_wanted_ = true;
  if (ask_for_input && reader_hook_) reader_hook_();
  return std::nullopt;
}

Wake Keyboard::sleep() {
  Lock lock(mutex_);
  if (idle_) {
    lock.unlock();
    idle_();
    lock.lock();
    return take_news(lock).value_or(Wake::Signal);
  }
  std::optional<Wake> why;
  arrived_.wait(lock, [&] { return (why = take_news(lock)).has_value(); });
  return *why;
}

KeyText Keyboard::poll_key() {
  Lock lock(mutex_);
  return take_meaningful(lock).value_or(KeyText{});
}

std::optional<KeyText> Keyboard::take_character_key() {
  Lock lock(mutex_);
  while (auto key = take_meaningful(lock))
    if (key->size() == 1) return key;
  return std::nullopt;
}

std::optional<KeyText> Keyboard::take_key() {
  Lock lock(mutex_);
  return take_meaningful(lock);
}

bool Keyboard::key_waiting() const {
  Lock lock(mutex_);
  if (redirected_) return !input_.empty();
  return std::any_of(buffer_.begin(), buffer_.end(), is_meaningful_key);
}

std::optional<KeyText> Keyboard::take_any_key() {
  Lock lock(mutex_);
  if (buffer_.empty()) return std::nullopt;
  KeyText key = std::move(buffer_.front());
  buffer_.pop_front();
  note_taken(lock);
  return key;
}

void Keyboard::release_held_keys() {
  Lock lock(mutex_);
  release_held(lock);
}

bool Keyboard::at_end_of_input() const {
  Lock lock(mutex_);
  return ended(lock);
}

void Keyboard::flush() {
  Lock lock(mutex_);
  buffer_.clear();
  held_.clear();
  note_taken(lock);
}

void Keyboard::enqueue_if_ready(ArrowEvent event, const Lock&) {
  const Event& e = events_[index(event)];
  if (e.pending && e.trapping == Trapping::On && e.handler &&
      std::find(ready_.begin(), ready_.end(), event) == ready_.end())
    ready_.push_back(event);
}

void Keyboard::dequeue(ArrowEvent event, const Lock&) {
  ready_.erase(std::remove(ready_.begin(), ready_.end(), event), ready_.end());
}

void Keyboard::bind_arrow_event(ArrowEvent event, int handler) {
  Lock lock(mutex_);
  events_[index(event)].handler = handler;
  enqueue_if_ready(event, lock);
}

void Keyboard::arrow_trapping_on(ArrowEvent event) {
  Lock lock(mutex_);
  events_[index(event)].trapping = Trapping::On;
  enqueue_if_ready(event, lock);
}

void Keyboard::arrow_trapping_off(ArrowEvent event) {
  Lock lock(mutex_);
  Event& e = events_[index(event)];
  e.trapping = Trapping::Off;
  e.latch = false;
  e.pending = false;
  dequeue(event, lock);
}

Trapping Keyboard::trapping(ArrowEvent event) const {
  Lock lock(mutex_);
  return events_[index(event)].trapping;
}

std::optional<int> Keyboard::step_boundary(bool failure_being_handled) {
  Lock lock(mutex_);
  // Up before down when both were pressed since the last boundary.
  for (ArrowEvent event : {ArrowEvent::Up, ArrowEvent::Down}) {
    Event& e = events_[index(event)];
    if (!e.latch) continue;
    e.latch = false;
    if (e.trapping == Trapping::Off || e.pending) continue;
    e.pending = true;
    enqueue_if_ready(event, lock);
  }
  release_held(lock);
  if (failure_being_handled || ready_.empty()) return std::nullopt;
  const ArrowEvent event = ready_.front();
  ready_.pop_front();
  Event& e = events_[index(event)];
  e.pending = false;
  e.trapping = Trapping::Suspended;
  return e.handler;
}

bool Keyboard::break_requested() const {
  Lock lock(mutex_);
  return break_request_;
}

void Keyboard::clear_break_request() {
  Lock lock(mutex_);
  break_request_ = false;
}

bool Keyboard::input_wanted() const {
  Lock lock(mutex_);
  return input_wanted_;
}

void Keyboard::set_reader_hook(std::function<void()> hook) {
  Lock lock(mutex_);
  reader_hook_ = std::move(hook);
}

void Keyboard::set_idle_hook(std::function<void()> idle) {
  Lock lock(mutex_);
  idle_ = std::move(idle);
}

}  // namespace loramenu
