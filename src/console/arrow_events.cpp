#include "console/arrow_events.hpp"

#include <algorithm>

namespace loramenu {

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

std::optional<ArrowEvent> ArrowEvents::trapped_arrow(const KeyText& key) const {
  const auto arrow = arrow_of(key);
  if (arrow && events_[index(*arrow)].trapping != Trapping::Off) return arrow;
  return std::nullopt;
}

bool ArrowEvents::accept(KeyText key) {
  if (const auto arrow = trapped_arrow(key)) {
    // Taken out of the key stream at once, whatever the program is doing.
    events_[index(*arrow)].latch = true;
    return false;
  }
  if (system_.take(key)) return false;
  return keys_.push(std::move(key));
}

void ArrowEvents::keys_read(const std::vector<KeyText>& keys, bool continues_read) {
  if (paced_latch_ && latched()) {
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
    // and an arrow must not overtake the keys of its own read. Not during
    // a pause: no boundary comes to collect a latch, its presses count
    // once, and the key that ends it must be seen as it is read.
    if (keys_.holds_keys() ||
        (!paused() && (latched_from_read_ || (arrow && buffered_from_read_)))) {
      keys_.hold(key);
      continue;
    }
    // Only a key left in the buffer is one an arrow must not overtake: one
    // taken out or dropped wakes no one to release what waits behind it.
    if (accept(key) || arrow) (arrow ? latched_from_read_ : buffered_from_read_) = true;
    if (arrow) paced_latch_ = false;
  }
}

void ArrowEvents::release_held() {
  latched_from_read_ = false;
  while (keys_.holds_keys()) {
    const bool arrow = trapped_arrow(keys_.first_held()).has_value();
    // An arrow goes on only after every key ahead of it has been taken, and
    // never onto a latch not yet collected, where it would be lost; during
    // a pause it latches with the others, and what follows goes on.
    const bool pacing = !paused();
    if (arrow && pacing && (latched() || !keys_.empty())) break;
    accept(keys_.take_held());
    if (arrow && pacing) {
      latched_from_read_ = paced_latch_ = true;
      break;
    }
  }
}

void ArrowEvents::enqueue_if_ready(ArrowEvent event) {
  const Event& e = events_[index(event)];
  if (e.pending && e.trapping == Trapping::On && e.handler &&
      std::find(ready_.begin(), ready_.end(), event) == ready_.end())
    ready_.push_back(event);
}

void ArrowEvents::dequeue(ArrowEvent event) {
  ready_.erase(std::remove(ready_.begin(), ready_.end(), event), ready_.end());
}

void ArrowEvents::bind_arrow_event(ArrowEvent event, int handler) {
  events_[index(event)].handler = handler;
  enqueue_if_ready(event);
}

void ArrowEvents::arrow_trapping_on(ArrowEvent event) {
  events_[index(event)].trapping = Trapping::On;
  enqueue_if_ready(event);
}

void ArrowEvents::arrow_trapping_off(ArrowEvent event) {
  Event& e = events_[index(event)];
  e.trapping = Trapping::Off;
  e.latch = false;
  e.pending = false;
  paced_latch_ = paced_latch_ && latched();
  dequeue(event);
}

void ArrowEvents::collect_latches() {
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
}

std::optional<int> ArrowEvents::step_boundary(bool failure_being_handled) {
  collect_latches();
  if (failure_being_handled || ready_.empty()) return std::nullopt;
  const ArrowEvent event = ready_.front();
  ready_.pop_front();
  Event& e = events_[index(event)];
  e.pending = false;
  e.trapping = Trapping::Suspended;
  return e.handler;
}

}  // namespace loramenu
