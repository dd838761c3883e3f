// The two arrow events, up and down: their handlers, trapping, latches and
// delivery queue, and the detector that takes a trapped arrow out of the
// key stream the moment it is read. The presses of one read were made at
// different moments, however the transport bundled them, so they are paced:
// taken as if typed one by one, the rest of a read held in the key buffer
// until the program has reached a step boundary or a wait. Where a delivery
// goes from here is the restart loop's (control/); the keys that are not
// trapped are the key buffer's.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <vector>

#include "console/key_buffer.hpp"
#include "console/key_text.hpp"
#include "console/system_keys.hpp"

namespace loramenu {

enum class ArrowEvent { Up = 0, Down = 1 };
enum class Trapping { Off, On, Suspended };

class ArrowEvents {
 public:
  // system: the pause key and the echo's switch, seen in the same order
  // as every other key.
  ArrowEvents(KeyBuffer& keys, SystemKeys& system) : keys_(keys), system_(system) {}
  ArrowEvents(const ArrowEvents&) = delete;
  ArrowEvents& operator=(const ArrowEvents&) = delete;

  // ---- the detector: the key reader ----

  // The keys of one read of the terminal, in order. A trapped arrow only
  // sets its event's latch; every other key goes to the buffer. After a
  // trapped arrow has latched, the rest of the read waits until the program
  // has reached a step boundary or a wait; a trapped arrow that follows
  // other keys of its read latches only once they have been taken, and
  // once no latch is set. continues_read: these keys are the rest of the
  // read before (it was cut where more waited).
  void keys_read(const std::vector<KeyText>& keys, bool continues_read = false);

  // ---- the menu and the program ----

  // A handler is a menu slot number.
  void bind_arrow_event(ArrowEvent event, int handler);
  void arrow_trapping_on(ArrowEvent event);
  void arrow_trapping_off(ArrowEvent event);

  // A step boundary: latches are collected and keys held behind a paced
  // press go on.
  void collect_latches();
  // A step boundary at which an event may be delivered: as collect_latches
  // and then, unless a failure is being handled, the first ready event is
  // delivered: its handler comes back.
  std::optional<int> step_boundary(bool failure_being_handled);
  // The program has reached a wait, or is about to take keys as one does:
  // keys held back behind a paced arrow press go on.
  void release_held();
  // A trapped press has latched and waits for a step boundary.
  bool latched() const { return events_[0].latch || events_[1].latch; }

 private:
  struct Event {
    std::optional<int> handler;
    Trapping trapping = Trapping::Off;
    bool latch = false;
    bool pending = false;
  };

  std::optional<ArrowEvent> trapped_arrow(const KeyText& key) const;
  bool paused() const { return system_.paused(); }
  // A key taken in: a trapped arrow latched, any other key buffered; true
  // when it is in the buffer now.
  bool accept(KeyText key);
  void enqueue_if_ready(ArrowEvent event);
  void dequeue(ArrowEvent event);

  KeyBuffer& keys_;
  SystemKeys& system_;
  std::array<Event, 2> events_{};
  std::deque<ArrowEvent> ready_;
  // A trapped arrow of the current read has latched since the program last
  // reached a step boundary or a wait; a key of it has been buffered.
  bool latched_from_read_ = false;
  bool buffered_from_read_ = false;
  // The latch that is set, if one is, came from a held key: a paced press.
  bool paced_latch_ = false;
};

}  // namespace loramenu
