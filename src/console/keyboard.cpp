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
    if (arrow && (events_[0].latch || events_[1].latch || !buffer_.empty())) return;
    accept(held_.front(), lock);
    held_.pop_front();
    if (arrow) {
      latched_from_read_ = true;
      return;
    }
  }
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
    woken_ = true;
  }
  arrived_.notify_all();
}

void Keyboard::wake() {
  {
    Lock lock(mutex_);
    woken_ = true;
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

std::optional<KeyText> Keyboard::take(Lock& lock) {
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

void Keyboard::block(Lock& lock) {
  release_held(lock);
  const auto something_arrived = [&] {
    return woken_ || source_has_key(lock) || ended(lock) || events_[0].latch || events_[1].latch;
  };
  if (!something_arrived()) {
    const bool ask_for_input = redirected_ && !input_ended_ && !input_wanted_;
    if (redirected_ && !input_ended_) input_wanted_ = true;
    if (ask_for_input && reader_hook_) reader_hook_();
    lock.unlock();
    if (before_wait_) before_wait_();
    lock.lock();
    if (idle_) {
      lock.unlock();
      idle_();
      lock.lock();
    } else {
      arrived_.wait(lock, something_arrived);
    }
  }
  woken_ = false;
  // Whatever woke us, the program looks at what else may need it.
  lock.unlock();
  if (after_wait_) after_wait_();
  lock.lock();
}

void Keyboard::wait() {
  Lock lock(mutex_);
  block(lock);
}

std::optional<KeyText> Keyboard::take_meaningful(Lock& lock) {
  while (auto key = take(lock))
    if (redirected_ || is_meaningful_key(*key)) return key;
  return std::nullopt;
}

KeyText Keyboard::poll_key() {
  Lock lock(mutex_);
  for (;;) {
    if (auto key = take_meaningful(lock)) return *key;
    if (!redirected_) return {};
    if (ended(lock)) throw InputEnded{};
    // Redirected input: the poll gives the next byte rather than nothing, but
    // an arrow press or a wake-up lets the program see to it first.
    // Whatever woke it is left for the wait that follows to see to.
    if (woken_ || events_[0].latch || events_[1].latch) return {};
    block(lock);
  }
}

KeyText Keyboard::read_key() {
  Lock lock(mutex_);
  for (;;) {
    if (auto key = take_meaningful(lock)) {
      if (key->size() == 1) return *key;
      continue;
    }
    if (ended(lock)) throw InputEnded{};
    block(lock);
  }
}

bool Keyboard::key_waiting() {
  Lock lock(mutex_);
  if (redirected_) return !input_.empty();
  release_held(lock);
  while (!buffer_.empty() && !is_meaningful_key(buffer_.front())) buffer_.pop_front();
  note_taken(lock);
  return !buffer_.empty();
}

KeyText Keyboard::next_key() {
  Lock lock(mutex_);
  for (;;) {
    if (auto key = take_meaningful(lock)) return *key;
    if (ended(lock)) throw InputEnded{};
    block(lock);
  }
}

KeyText Keyboard::any_key() {
  Lock lock(mutex_);
  const bool was_redirected = redirected_;
  redirected_ = false;
  while (buffer_.empty()) block(lock);
  redirected_ = was_redirected;
  KeyText key = std::move(buffer_.front());
  buffer_.pop_front();
  note_taken(lock);
  return key;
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

void Keyboard::set_wait_hooks(std::function<void()> before, std::function<void()> after) {
  Lock lock(mutex_);
  before_wait_ = std::move(before);
  after_wait_ = std::move(after);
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
