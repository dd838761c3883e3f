#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace loramenu {
namespace {

const KeyText up = extended_key(ext::up);
const KeyText down = extended_key(ext::down);

// A key alone in its read.
void press(Keyboard& kb, const KeyText& key) { kb.arrows.keys_read({key}); }
// The next key the buffer gives, or the empty text.
KeyText poll(Keyboard& kb) { return kb.keys.take_key().value_or(KeyText{}); }

// A scenario is a string of actions: U/D press up/down, b a step boundary
// (a delivery is recorded as the handler's number), +u/+d trapping on,
// -u/-d trapping off, h a boundary while a failure is handled.
std::string run(const std::string& script, Keyboard& kb) {
  std::string delivered;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == 'U') press(kb, up);
    if (c == 'D') press(kb, down);
    if (c == 'b' || c == 'h') {
      if (const auto handler = kb.arrows.step_boundary(c == 'h'))
        delivered += std::to_string(*handler);
      else
        delivered += '.';
    }
    if (c == '+' || c == '-') {
      const ArrowEvent e = script[++i] == 'u' ? ArrowEvent::Up : ArrowEvent::Down;
      if (c == '+')
        kb.arrows.arrow_trapping_on(e);
      else
        kb.arrows.arrow_trapping_off(e);
    }
  }
  return delivered;
}

TEST(ArrowEvents, DeliveriesFollowLatchesTrappingAndBoundaries) {
  struct Case {
    const char* name;
    const char* script;
    const char* delivered;
  } cases[] = {
      {"one press, one move", "+u+dDbb", "1."},
      {"two presses between two boundaries move once", "+u+dDDbb", "1."},
      {"up before down at the same boundary", "+u+dDUbbb", "01."},
      {"a press during suspension waits for trapping on", "+u+dDbDbb+db", "1..1"},
      {"a second press during suspension adds nothing", "+u+dDbDDbDb+dbb", "1..1."},
      {"trapping off discards a latched press", "+u+dD-d+db", "."},
      {"trapping off discards a pending press", "+u+dDbDb-d+db", "1.."},
      {"presses while trapping is off are not events", "DUb+u+db", ".."},
      {"no delivery while a failure is handled", "+u+dUhb", ".0"},
  };
  for (const Case& c : cases) {
    Keyboard kb;
    kb.arrows.bind_arrow_event(ArrowEvent::Up, 0);
    kb.arrows.bind_arrow_event(ArrowEvent::Down, 1);
    EXPECT_EQ(run(c.script, kb), c.delivered) << c.name;
  }
}

TEST(ArrowEvents, TrappedArrowsNeverReachThePollButFreeOnesDo) {
  Keyboard kb;
  kb.arrows.arrow_trapping_on(ArrowEvent::Up);
  press(kb, up);
  press(kb, down);
  EXPECT_EQ(poll(kb), down);
  EXPECT_EQ(poll(kb), "");
  kb.arrows.arrow_trapping_off(ArrowEvent::Up);
  press(kb, up);
  EXPECT_EQ(poll(kb), up);
}

TEST(ArrowEvents, ASecondEventGoesToTheHandlerItHasByThen) {
  Keyboard kb;
  kb.arrows.bind_arrow_event(ArrowEvent::Up, 6);
  kb.arrows.bind_arrow_event(ArrowEvent::Down, 0);
  kb.arrows.arrow_trapping_on(ArrowEvent::Up);
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  press(kb, down);
  press(kb, up);
  EXPECT_EQ(kb.arrows.step_boundary(false), 6);  // up first
  // The handler of slot 6 binds its own neighbours and turns trapping on.
  kb.arrows.bind_arrow_event(ArrowEvent::Up, 5);
  kb.arrows.bind_arrow_event(ArrowEvent::Down, 7);
  kb.arrows.arrow_trapping_on(ArrowEvent::Up);
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  EXPECT_EQ(kb.arrows.step_boundary(false), 7);
  EXPECT_EQ(kb.arrows.step_boundary(false), std::nullopt);
}

TEST(ArrowEvents, ModifiersMakeNoDifferenceToTheEvents) {
  Keyboard kb;
  kb.arrows.bind_arrow_event(ArrowEvent::Up, 0);
  kb.arrows.bind_arrow_event(ArrowEvent::Down, 1);
  kb.arrows.arrow_trapping_on(ArrowEvent::Up);
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  std::string delivered;
  for (std::uint8_t code : {ext::ctrl_up, ext::alt_down, ext::alt_up, ext::ctrl_down}) {
    press(kb, extended_key(code));
    if (const auto handler = kb.arrows.step_boundary(false)) delivered += std::to_string(*handler);
    kb.arrows.arrow_trapping_on(ArrowEvent::Up);
    kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  }
  EXPECT_EQ(delivered, "0101");
  EXPECT_EQ(poll(kb), "");
}

// A script of reads and program actions, as the menu meets them: [..] is
// one read of the terminal and (..) the rest of the read before, holding
// D/U (arrows), E (RETURN) or letters; b a step boundary (a delivery is
// recorded as the handler's number, and the handler turns trapping on
// again, as the menu's does); p a poll (the key, v/^ for a free arrow, _
// for nothing); -d trapping off for down.
std::string run_reads(const std::string& script, Keyboard& kb) {
  std::string seen;
  std::vector<KeyText> read;
  bool continues = false;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '[' || c == '(') {
      read.clear();
      continues = c == '(';
    } else if (c == ']' || c == ')') {
      kb.arrows.keys_read(read, continues);
    } else if (c == 'b' && read.empty()) {
      if (const auto handler = kb.arrows.step_boundary(false)) {
        seen += std::to_string(*handler);
        kb.arrows.arrow_trapping_on(ArrowEvent::Up);
        kb.arrows.arrow_trapping_on(ArrowEvent::Down);
      } else {
        seen += '.';
      }
    } else if (c == 'p' && read.empty()) {
      const KeyText key = poll(kb);
      seen += key.empty() ? '_' : key == down ? 'v' : key == up ? '^' : key == "\r" ? 'E' : key[0];
    } else if (c == '-') {
      kb.arrows.arrow_trapping_off(script[++i] == 'u' ? ArrowEvent::Up : ArrowEvent::Down);
    } else {
      read.push_back(c == 'D' ? down : c == 'U' ? up : c == 'E' ? KeyText("\r") : KeyText(1, c));
    }
    if (c == ']' || c == ')') read.clear();
  }
  return seen;
}

TEST(ArrowEvents, PressesBundledInOneReadAreTakenOneAtATimeInOrder) {
  struct Case {
    const char* name;
    const char* script;
    const char* seen;
  } cases[] = {
      {"four downs in one read move four times", "[DDDD]bbbbb", "1111."},
      {"presses in separate reads still latch together", "[D][D]bb", "1."},
      {"the rest of a cut read is paced too", "[D](D)bb", "11"},
      // The paced press was made long before: one read after it is no
      // second press between the same two boundaries.
      {"a read after a paced press waits its turn", "[DD]b[D]bbb", "111."},
      {"down then up, in the order typed", "[DU]bbb", "10."},
      {"keys after an arrow wait until it is delivered", "[DDE]pbpbpbp", "_1_1E._"},
      {"an arrow waits for the keys ahead of it", "[xD]bpbbp", ".x.1_"},
      {"RETURN ahead of the arrows is taken first", "[EDD]bp", ".E"},
      {"held arrows turn ordinary once trapping is off", "[DDDx]b-dbppp", "1.vx_"},
  };
  for (const Case& c : cases) {
    Keyboard kb;
    kb.arrows.bind_arrow_event(ArrowEvent::Up, 0);
    kb.arrows.bind_arrow_event(ArrowEvent::Down, 1);
    kb.arrows.arrow_trapping_on(ArrowEvent::Up);
    kb.arrows.arrow_trapping_on(ArrowEvent::Down);
    EXPECT_EQ(run_reads(c.script, kb), c.seen) << c.name;
  }
}

TEST(ArrowEvents, AWaitLetsHeldKeysGoOn) {
  // RETURN acted on as the press came: trapping goes off, the press with
  // it, and the key behind it must still reach the reads that follow.
  Keyboard kb;
  kb.arrows.bind_arrow_event(ArrowEvent::Down, 1);
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  kb.arrows.keys_read({down, character_key('k')});
  kb.arrows.arrow_trapping_off(ArrowEvent::Down);
  EXPECT_EQ(poll(kb), "");
  // The program reaches a wait: the held key goes on, and it need not sleep.
  kb.news.set_idle_hook([] { FAIL() << "the held key did not come"; });
  EXPECT_EQ(kb.news.arrived(), Wake::Key);
  EXPECT_EQ(kb.keys.take_character_key(), "k");
}

TEST(Keyboard, AFullBufferRefusesMoreUntilHalfOfItIsTaken) {
  Keyboard kb;
  std::vector<KeyText> keys;
  for (std::size_t i = 0; i < KeyBuffer::capacity; ++i)
    keys.push_back(character_key(static_cast<std::uint8_t>('a' + i % 26)));
  ASSERT_TRUE(kb.keys.has_room());
  kb.arrows.keys_read(keys);
  EXPECT_FALSE(kb.keys.has_room());
  // Nothing is dropped: whatever the reader had in hand still goes in.
  press(kb, character_key('!'));
  std::size_t taken = 0;
  while (!kb.keys.has_room()) {
    ASSERT_EQ(poll(kb), keys[taken]);
    ++taken;
  }
  EXPECT_EQ(taken, KeyBuffer::capacity / 2 + 1);
  for (; taken < keys.size(); ++taken) {
    ASSERT_EQ(poll(kb), keys[taken]);
    ASSERT_TRUE(kb.keys.has_room()) << "room went again after " << taken << " keys";
  }
  EXPECT_EQ(poll(kb), "!");
}

TEST(Keyboard, AFloodOfArrowsTypedAheadIsTakenToTheLastPress) {
  // The reader reads whenever there is room; the menu takes one paced
  // press a boundary. Held arrows that go on free room as surely as keys
  // taken from the buffer, or the reader is refused for ever with the rest
  // of the flood unread.
  Keyboard kb;
  kb.arrows.bind_arrow_event(ArrowEvent::Down, 1);
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  constexpr int presses = 20005;
  constexpr int a_read = 21;  // a 64-byte slice of Downs
  int sent = 0, moved = 0;
  while (moved < presses) {
    if (sent < presses && kb.keys.has_room()) {
      const int n = std::min(a_read, presses - sent);
      kb.arrows.keys_read(std::vector<KeyText>(static_cast<std::size_t>(n), down));
      sent += n;
    }
    if (kb.arrows.step_boundary(false)) {
      ++moved;
      kb.arrows.arrow_trapping_on(ArrowEvent::Down);
    } else {
      // Nothing left to move: the reader must be let in again.
      kb.news.arrived();
      ASSERT_TRUE(kb.keys.has_room() || moved < sent)
          << "the reader is refused for ever, " << presses - sent << " presses unread";
    }
  }
  EXPECT_EQ(moved, presses);
  EXPECT_EQ(kb.arrows.step_boundary(false), std::nullopt);
}

TEST(Keyboard, NothingMoreIsReadWhileKeysWaitBehindAPacedPress) {
  // They wait for the program either way; what comes after them waits in
  // the kernel, so a flood costs the keyboard no more than one read.
  Keyboard kb;
  kb.arrows.bind_arrow_event(ArrowEvent::Down, 1);
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  kb.arrows.keys_read({down, down, character_key('x')});
  EXPECT_FALSE(kb.keys.has_room());
  ASSERT_EQ(kb.arrows.step_boundary(false), 1);
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  EXPECT_FALSE(kb.keys.has_room()) << "the x still waits behind the second press";
  ASSERT_EQ(kb.arrows.step_boundary(false), 1);
  EXPECT_EQ(poll(kb), "x");
  EXPECT_TRUE(kb.keys.has_room());
}

TEST(Keyboard, PollReadAndDroppedKeys) {
  Keyboard kb;
  for (const KeyText& key : {extended_key(1), character_key(253), extended_key(59),
                             character_key('a'), extended_key(141), character_key('\r')})
    press(kb, key);
  EXPECT_EQ(poll(kb), extended_key(59));  // Alt+Escape and code 253 are dropped
  EXPECT_EQ(kb.keys.take_character_key(), "a");
  EXPECT_EQ(kb.keys.take_character_key(), "\r");  // Ctrl+Up skipped
  EXPECT_EQ(poll(kb), "");
}

TEST(Keyboard, RedirectedInputGivesBytesThenEnds) {
  Keyboard kb;
  kb.keys.set_redirected(true);
  kb.keys.input_byte('x');
  kb.keys.input_byte(0);
  kb.keys.input_ended();
  press(kb, character_key('t'));  // terminal keys other than arrows go nowhere
  EXPECT_EQ(poll(kb), "x");
  EXPECT_FALSE(kb.keys.at_end_of_input()) << "not while a byte of it waits";
  EXPECT_EQ(poll(kb), std::string(1, '\0'));
  EXPECT_TRUE(kb.keys.at_end_of_input());
  EXPECT_EQ(kb.keys.take_key(), std::nullopt);
  EXPECT_EQ(kb.keys.take_character_key(), std::nullopt);
  EXPECT_TRUE(kb.keys.has_news()) << "the end wakes a waiting program";
}

TEST(Keyboard, RedirectedInputIsAskedForOnlyWhenTheProgramWaits) {
  Keyboard kb;
  kb.keys.set_redirected(true);
  kb.news.set_idle_hook([&] {
    EXPECT_TRUE(kb.keys.input_wanted());
    kb.keys.input_byte('r');
  });
  EXPECT_FALSE(kb.keys.input_wanted());
  EXPECT_EQ(kb.keys.take_character_key(), std::nullopt);
  EXPECT_FALSE(kb.keys.input_wanted());
  // The program is about to sleep: the byte is asked for, and comes.
  EXPECT_EQ(kb.news.arrived(), std::nullopt);
  EXPECT_TRUE(kb.keys.input_wanted());
  EXPECT_EQ(kb.news.sleep(), Wake::Key);
  EXPECT_EQ(kb.keys.take_character_key(), "r");
  EXPECT_FALSE(kb.keys.input_wanted());
  // A wake-up that came before the poll is left for the wait that follows,
  // which is told of it.
  kb.news.wake();
  EXPECT_EQ(poll(kb), "");
  EXPECT_TRUE(kb.news.news_waiting());
  kb.news.set_idle_hook([] { FAIL() << "the wake-up was lost"; });
  EXPECT_EQ(kb.news.arrived(), Wake::Other);
}

TEST(Keyboard, WaitReturnsForKeysLatchesAndWakeUpsButNotAStandingBreak) {
  Keyboard kb;
  int idles = 0;
  kb.news.set_idle_hook([&] {
    ++idles;
    if (idles == 1) press(kb, character_key('k'));
    if (idles == 2) kb.news.wake();
  });
  kb.news.break_pressed();
  EXPECT_EQ(kb.news.arrived(), Wake::Break);  // the new break request wakes once
  EXPECT_EQ(idles, 0);
  // A standing request does not: the program sleeps until the key comes.
  EXPECT_EQ(kb.news.arrived(), std::nullopt);
  EXPECT_EQ(kb.news.sleep(), Wake::Key);
  EXPECT_EQ(idles, 1);
  EXPECT_EQ(kb.keys.take_character_key(), "k");
  EXPECT_EQ(kb.news.arrived(), std::nullopt);
  EXPECT_EQ(kb.news.sleep(), Wake::Other);
  EXPECT_EQ(idles, 2);
  EXPECT_TRUE(kb.news.break_requested());
  kb.arrows.arrow_trapping_on(ArrowEvent::Up);
  press(kb, up);
  EXPECT_EQ(kb.news.arrived(), Wake::Latch);
}

TEST(Keyboard, AWaitIsToldTheMostPressingReasonAndLosesNoneOfTheOthers) {
  Keyboard kb;
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  press(kb, character_key('k'));
  press(kb, down);
  kb.news.break_pressed();
  kb.news.wake(Wake::Resize);
  kb.news.wake();
  EXPECT_EQ(kb.news.arrived(), Wake::Other);
  // The news that only said so is taken with it; the key, the latch and the
  // break request stay for whoever looks.
  EXPECT_EQ(kb.news.arrived(), Wake::Latch);
  EXPECT_TRUE(kb.news.break_requested());
  EXPECT_EQ(kb.arrows.step_boundary(false), std::nullopt);  // pending, no handler bound
  EXPECT_EQ(kb.news.arrived(), Wake::Key);
  EXPECT_EQ(kb.keys.take_key(), "k");
  EXPECT_EQ(kb.news.arrived(), std::nullopt);
}

}  // namespace
}  // namespace loramenu
