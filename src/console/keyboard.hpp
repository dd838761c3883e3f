// The keyboard as the program sees it: the buffer of typed keys, the two
// arrow events with their trapping, latch and delivery queue, and the break
// request. The key reader (host/) feeds it one read at a time, at every
// step and in every wait; the program takes keys, and sleeps until
// something arrives, told why it woke. Nothing here waits for a key or acts
// on what woke it: the reads that wait, and what the program does before
// it sleeps and after it wakes, are the program's (control/), and the
// sleep itself is the reader's loop. Arrow presses that came in one read
// are paced, and the buffer is bounded: the reader asks for room before it
// reads. Decoding terminal bytes into keys is the key decoder's job, not
// this one's. All of it runs on the program's one thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "console/key_text.hpp"
#include "errors/jumps.hpp"

namespace loramenu {

enum class ArrowEvent { Up = 0, Down = 1 };
enum class Trapping { Off, On, Suspended };

// Why a waiting program woke, the most pressing first when several came.
enum class Wake {
  Signal,  // a signal wants the program: to end it, to stop or go on
  Resize,  // the terminal changed size: the next frame paints it all
  Break,   // the break key, newly pressed
  Latch,   // a trapped arrow press has latched
  Key,     // a key, a byte of redirected input, or its end, can be taken
};

class Keyboard {
 public:
  // ---- detector side: the key reader ----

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
  // Something outside the keyboard needs the program's attention: a
  // waiting program wakes, told which.
  void wake(Wake reason = Wake::Signal);

  // Keys come from standard input instead of the terminal.
  void set_redirected(bool redirected);
  bool redirected() const;

  // ---- program side ----

  // None of these waits. Keys without a meaning are dropped as they come to
  // the front; at the end of redirected input, once every byte of it has
  // been taken, they throw InputEnded.

  // The next waiting key (with redirected input, the next byte that has
  // come), or the empty text when none waits.
  KeyText poll_key();
  // The next key that yields a character; keys without one are skipped.
  std::optional<KeyText> take_character_key();
  // The next key, extended ones included.
  std::optional<KeyText> take_key();
  // Whether take_key would give a key now.
  bool key_waiting() const;
  // Any key at all from the terminal's buffer, as the terminal sent it.
  std::optional<KeyText> take_any_key();
  // Redirected input has ended and every byte of it has been taken.
  bool at_end_of_input() const;
  // Drops every key that waits in the buffer.
  void flush();
  // The program has reached a wait, or is about to take keys as one does:
  // keys held back behind a paced arrow press go on.
  void release_held_keys();

  // A wake-up or an arrow press is there for the program to see to.
  bool news_waiting() const;
  // The program is about to sleep: held keys go on and, if something is
  // there for it already, it learns why it need not sleep. Otherwise a
  // program that reads redirected input asks for its next byte here.
  std::optional<Wake> arrived();
  // Sleeps until something arrives, and says what. Call it after arrived()
  // has found nothing. The sleeper does the sleeping: it is called, and
  // feeds the keyboard, until something has arrived. Without one nothing
  // can arrive, and the sleep reports a signal at once.
  Wake sleep();
  // The loop that polls the terminal, the signals and standard input.
  void set_sleeper(std::function<void()> sleeper) { sleeper_ = std::move(sleeper); }

  // Arrow events. A handler is a menu slot number.
  void bind_arrow_event(ArrowEvent event, int handler);
  void arrow_trapping_on(ArrowEvent event);
  void arrow_trapping_off(ArrowEvent event);

  // A step boundary: latches are collected and, unless a failure is being
  // handled, the first ready event is delivered: its handler comes back.
  std::optional<int> step_boundary(bool failure_being_handled);

  bool break_requested() const;
  void clear_break_request();

  // Redirected input is read only when the program waits for a key from it,
  // one byte at a time, so that what it does not read is left for a
  // command it runs. The reader asks this.
  bool input_wanted() const;
  // Tells the reader to look again at what it may read: redirected input
  // is wanted, or the buffer has room again. A reader that asks before
  // every read needs none. It must not call back into the keyboard.
  void set_reader_hook(std::function<void()> hook);

  // Tests: called once instead of the sleeper, to make something arrive.
  // When it returns with nothing arrived, the sleep reports a signal, so
  // that the program looks at everything that might have woken it.
  void set_idle_hook(std::function<void()> idle);

 private:
  struct Event {
    std::optional<int> handler;
    Trapping trapping = Trapping::Off;
    bool latch = false;
    bool pending = false;
  };

  std::optional<ArrowEvent> trapped_arrow(const KeyText& key) const;
  // A key taken into the keyboard: a trapped arrow latched, any other key
  // buffered (or dropped, when keys come from redirected input).
  void accept(const KeyText& key);
  // The program has reached a step boundary or a wait: keys held back
  // go on, up to the next trapped arrow, which latches once no latch is
  // set and the keys ahead of it have been taken.
  void release_held();
  void note_taken();
  bool source_has_key() const;
  bool ended() const;
  std::optional<KeyText> take();
  // The oldest key the reads return; keys without a meaning are dropped.
  std::optional<KeyText> take_meaningful();
  // Why a sleeping program would wake now, if it would; the wake-ups that
  // only say so are taken with the answer.
  std::optional<Wake> take_news();
  void enqueue_if_ready(ArrowEvent event);
  void dequeue(ArrowEvent event);

  std::deque<KeyText> buffer_;
  // Keys of a read that wait behind a paced arrow press, in order.
  std::deque<KeyText> held_;
  // A trapped arrow of the current read has latched since the program last
  // reached a step boundary or a wait; a key of it has been buffered.
  bool latched_from_read_ = false;
  bool buffered_from_read_ = false;
  // The latch that is set, if one is, came from a held key: a paced press.
  bool paced_latch_ = false;
  // The reader has been refused room and waits for the hook.
  bool full_ = false;
  std::deque<std::uint8_t> input_;
  bool redirected_ = false;
  bool input_ended_ = false;
  bool break_request_ = false;
  // Wake-ups not yet seen by the program: a new break, a resize, a signal.
  bool break_news_ = false;
  bool resize_news_ = false;
  bool signal_news_ = false;
  bool input_wanted_ = false;
  std::function<void()> reader_hook_;
  std::array<Event, 2> events_{};
  std::deque<ArrowEvent> ready_;
  std::function<void()> sleeper_;
  std::function<void()> idle_;
};

// Whether a key is one the reads return; every other key is dropped when it
// is taken from the buffer.
bool is_meaningful_key(const KeyText& key);

}  // namespace loramenu
