// The keyboard as the program sees it: the buffer of typed keys, the two
// arrow events with their trapping, latch and delivery queue, and the break
// request. The key reader (host/) feeds it from its own thread the moment
// keys arrive, one read at a time; the program thread polls, reads and
// waits. Arrow presses that came in one read are paced, and the buffer is
// bounded: the reader asks for room before it reads. Decoding terminal
// bytes into keys is the key decoder's job, not this one's.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "console/key_text.hpp"
#include "errors/jumps.hpp"

namespace loramenu {

enum class ArrowEvent { Up = 0, Down = 1 };
enum class Trapping { Off, On, Suspended };

class Keyboard {
 public:
  // ---- detector side: any thread ----

  // The keys of one read of the terminal, in order. A trapped arrow only
  // sets its event's latch. The presses of one read were made at different
  // moments, however the transport bundled them, so they are taken as if
  // typed one by one: after a trapped arrow has latched, the rest of the
  // read waits until the program has reached a step boundary or a wait;
  // a trapped arrow that follows other keys of its read latches only once
  // they have been taken, and once no latch is set. continues_read: these
  // keys are the rest of the read before (it was cut where more waited).
  void keys_read(const std::vector<KeyText>& keys, bool continues_read = false);
  // A key alone in its read.
  void key_pressed(const KeyText& key) { keys_read({key}); }
  // Whether the reader may read more keys from the terminal. Once the
  // buffer holds `capacity` keys it may not, and the keys stay with the
  // kernel; the reader hook is called when the program has taken enough of
  // them to make room again.
  bool has_room();
  static constexpr std::size_t capacity = 4096;
  // One byte of redirected standard input, each byte a key.
  void input_byte(std::uint8_t byte);
  void input_ended();
  void break_pressed();
  // Something outside the keyboard needs the program's attention (a resize,
  // a signal): a waiting program wakes and looks.
  void wake();

  // Keys come from standard input instead of the terminal.
  void set_redirected(bool redirected);
  bool redirected() const;

  // ---- program side ----

  // The next waiting key, or the empty text when none waits. With redirected
  // input it waits for the next byte instead (unless an arrow press or a
  // wake-up comes first), and throws InputEnded at its end.
  KeyText poll_key();
  // Exactly one character key; other keys are skipped. Waits.
  KeyText read_key();
  // For the line editor: whether a key waits, and the next one (waits).
  bool key_waiting();
  KeyText next_key();
  // Any key at all, extended ones included, from the terminal (the pause
  // before returning to the system).
  KeyText any_key();
  // Redirected input has ended and every byte of it has been taken.
  bool at_end_of_input() const;
  // Drops every key that waits in the buffer.
  void flush();

  // Sleeps until a key, an arrow press, a break or a wake-up arrives.
  void wait();

  // Arrow events. A handler is a menu slot number.
  void bind_arrow_event(ArrowEvent event, int handler);
  void arrow_trapping_on(ArrowEvent event);
  void arrow_trapping_off(ArrowEvent event);
  Trapping trapping(ArrowEvent event) const;

  // A step boundary: latches are collected and, unless a failure is being
  // handled, the first ready event is delivered: its handler comes back.
  std::optional<int> step_boundary(bool failure_being_handled);

  bool break_requested() const;
  void clear_break_request();

  // Called before the program thread blocks (to show the screen), and after
  // it wakes (to look at what woke it).
  void set_wait_hooks(std::function<void()> before, std::function<void()> after);
  // Redirected input is read only when the program waits for a key from it,
  // one byte at a time, so that what it does not read is left for a
  // command it runs. The reader asks this.
  bool input_wanted() const;
  // Tells the reader to look again at what it may read: redirected input
  // is wanted, or the buffer has room again. Called with the keyboard
  // locked: it must not call back into the keyboard.
  void set_reader_hook(std::function<void()> hook);

  // Tests: called instead of blocking; it must make something arrive.
  void set_idle_hook(std::function<void()> idle);

 private:
  struct Event {
    std::optional<int> handler;
    Trapping trapping = Trapping::Off;
    bool latch = false;
    bool pending = false;
  };

  using Lock = std::unique_lock<std::mutex>;

  std::optional<ArrowEvent> trapped_arrow(const KeyText& key, const Lock&) const;
  // A key taken into the keyboard: a trapped arrow latched, any other key
  // buffered (or dropped, when keys come from redirected input).
  void accept(const KeyText& key, const Lock&);
  // The program has reached a step boundary or a wait: keys held back
  // go on, up to the next trapped arrow, which latches once no latch is
  // set and the keys ahead of it have been taken.
  void release_held(const Lock&);
  void note_taken(const Lock&);
  bool source_has_key(const Lock&) const;
  bool ended(const Lock&) const;
  std::optional<KeyText> take(Lock&);
  // The oldest key the reads return; keys without a meaning are dropped.
  std::optional<KeyText> take_meaningful(Lock&);
  void block(Lock& lock);
  void enqueue_if_ready(ArrowEvent event, const Lock&);
  void dequeue(ArrowEvent event, const Lock&);

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<KeyText> buffer_;
  // Keys of a read that wait behind a paced arrow press, in order.
  std::deque<KeyText> held_;
  // A trapped arrow of the current read has latched since the program last
  // reached a step boundary or a wait; a key of it has been buffered.
  bool latched_from_read_ = false;
  bool buffered_from_read_ = false;
  // The reader has been refused room and waits for the hook.
  bool full_ = false;
  std::deque<std::uint8_t> input_;
  bool redirected_ = false;
  bool input_ended_ = false;
  bool break_request_ = false;
  bool woken_ = false;
  bool input_wanted_ = false;
  std::function<void()> reader_hook_;
  std::array<Event, 2> events_{};
  std::deque<ArrowEvent> ready_;
  std::function<void()> before_wait_, after_wait_, idle_;
};

// Whether a key is one the reads return; every other key is dropped when it
// is taken from the buffer.
bool is_meaningful_key(const KeyText& key);

}  // namespace loramenu
