// The keyboard as the program sees it: the buffer of typed keys, the two
// arrow events with their trapping, latch and delivery queue, and the break
// request. The key reader (host/) feeds it from its own thread the moment
// keys arrive; the program thread polls, reads and waits. Decoding terminal
// bytes into keys is the key decoder's job, not this one's.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "console/key_text.hpp"

namespace loramenu {

enum class ArrowEvent { Up = 0, Down = 1 };
enum class Trapping { Off, On, Suspended };

// Thrown by the reads when redirected standard input has ended.
struct InputEnded {};

class Keyboard {
 public:
  // ---- detector side: any thread ----

  // A key from the terminal. A trapped arrow only sets its event's latch.
  void key_pressed(const KeyText& key);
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
  // command it runs. The reader asks this, and is told when it changes.
  bool input_wanted() const;
  void set_input_wanted_hook(std::function<void()> hook);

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
  std::deque<std::uint8_t> input_;
  bool redirected_ = false;
  bool input_ended_ = false;
  bool break_request_ = false;
  bool woken_ = false;
  bool input_wanted_ = false;
  std::function<void()> input_wanted_hook_;
  std::array<Event, 2> events_{};
  std::deque<ArrowEvent> ready_;
  std::function<void()> before_wait_, after_wait_, idle_;
};

// Whether a key is one the reads return; every other key is dropped when it
// is taken from the buffer.
bool is_meaningful_key(const KeyText& key);

}  // namespace loramenu
