#include "console/system_keys.hpp"

#include <gtest/gtest.h>

#include "console/keyboard.hpp"

namespace loramenu {
namespace {

const KeyText pause_key = character_key(19);
const KeyText switch_key = character_key(16);

// The keys the buffer gives, one character each ("0" for an extended key).
std::string buffered(Keyboard& kb) {
  std::string keys;
  while (auto key = kb.keys.take_any_key()) keys += is_extended(*key) ? '0' : (*key)[0];
  return keys;
}

TEST(SystemKeys, ThePauseKeyAndTheKeyThatEndsThePauseNeverReachTheBuffer) {
  struct Case {
    const char* what;
    std::vector<KeyText> keys;  // one read
    bool paused;
    std::string buffer;
  };
  const Case cases[] = {
      {"the pause key alone", {pause_key}, true, ""},
      {"typed ahead before it stays", {character_key('a'), pause_key}, true, "a"},
      {"the next key ends it, swallowed", {pause_key, character_key('x'), character_key('y')}, false,
       "y"},
      {"an extended key ends it too", {pause_key, extended_key(ext::f1)}, false, ""},
      {"Ins leaves it, and is a key", {pause_key, extended_key(ext::insert)}, true, "0"},
      {"a second pause key adds nothing", {pause_key, pause_key, character_key('x')}, false, ""},
  };
  for (const Case& c : cases) {
    Keyboard kb;
    kb.arrows.keys_read(c.keys);
    EXPECT_EQ(kb.system.paused(), c.paused) << c.what;
    EXPECT_EQ(buffered(kb), c.buffer) << c.what;
  }
}

TEST(SystemKeys, ATrappedArrowLatchesDuringThePauseAndDoesNotEndIt) {
  Keyboard kb;
  kb.arrows.bind_arrow_event(ArrowEvent::Down, 3);
  kb.arrows.arrow_trapping_on(ArrowEvent::Down);
  kb.arrows.keys_read({pause_key});
  kb.arrows.keys_read({extended_key(ext::down)});
  kb.arrows.keys_read({extended_key(ext::down)});
  EXPECT_TRUE(kb.system.paused());
  kb.arrows.keys_read({character_key(' ')});
  EXPECT_FALSE(kb.system.paused());
  EXPECT_EQ(kb.arrows.step_boundary(false), 3);
  EXPECT_EQ(kb.arrows.step_boundary(false), std::nullopt);
}

TEST(SystemKeys, HoweverThePressesOfAPauseAreBundledItsEndIsSeenAndTheArrowsMoveOnce) {
  const KeyText down = extended_key(ext::down);
  const KeyText enter = character_key('\r');
  struct Case {
    const char* what;
    std::vector<std::vector<KeyText>> reads;
  };
  const Case cases[] = {
      {"each in a read of its own", {{pause_key}, {down}, {down}, {enter}}},
      {"the pause key and an arrow in one read", {{pause_key, down}, {down}, {enter}}},
      {"two arrows in one read", {{pause_key}, {down, down}, {enter}}},
      {"the arrows and the end in one read", {{pause_key}, {down, down, enter}}},
      {"all in one read", {{pause_key, down, down, enter}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Keyboard kb;
    kb.arrows.bind_arrow_event(ArrowEvent::Down, 3);
    kb.arrows.arrow_trapping_on(ArrowEvent::Down);
    // The reader reads the terminal only while the keyboard has room; a
    // sleep with nothing left to read has frozen.
    std::size_t next = 0;
    bool frozen = false;
    kb.news.set_sleeper([&] {
      if (next < c.reads.size() && kb.keys.has_room()) {
        kb.arrows.keys_read(c.reads[next++]);
      } else {
        frozen = true;
        kb.news.wake();
      }
    });
    kb.arrows.keys_read(c.reads[next++]);
    // The paused program, as it waits at its boundary.
    while (kb.system.paused() && !frozen)
      if (!kb.news.arrived()) kb.news.sleep();
    EXPECT_FALSE(kb.system.paused());
    EXPECT_EQ(next, c.reads.size()) << "keys left unread";
    EXPECT_EQ(kb.arrows.step_boundary(false), 3);
    EXPECT_EQ(kb.arrows.step_boundary(false), std::nullopt);
    EXPECT_EQ(buffered(kb), "") << "the key that ends the pause is swallowed";
  }
}

TEST(SystemKeys, AnArrowAfterAKeyThatGoesNowhereLatchesAtOnce) {
  // With redirected input the terminal's other keys are dropped, and the
  // pause key is taken out: an arrow behind either in one read has nothing
  // to wait for, and must not leave the terminal unread.
  const std::vector<KeyText> first_keys = {character_key('\r'), pause_key};
  for (std::size_t i = 0; i < first_keys.size(); ++i) {
    SCOPED_TRACE(i);
    Keyboard kb;
    kb.keys.set_redirected(i == 0);
    kb.arrows.bind_arrow_event(ArrowEvent::Down, 3);
    kb.arrows.arrow_trapping_on(ArrowEvent::Down);
    kb.arrows.keys_read({first_keys[i], extended_key(ext::down)});
    EXPECT_TRUE(kb.keys.has_room());
    EXPECT_TRUE(kb.arrows.latched());
  }
}

TEST(SystemKeys, APausedProgramSleepsThroughKeysAndLatchesAndWakesAtTheEnd) {
  Keyboard kb;
  kb.arrows.arrow_trapping_on(ArrowEvent::Up);
  kb.arrows.keys_read({character_key('a'), pause_key});
  kb.arrows.keys_read({extended_key(ext::up)});
  // Nothing to wake for: a key waits and an arrow has latched, but both
  // wait for the pause to end. A program that woke for them would spin.
  EXPECT_EQ(kb.news.arrived(), std::nullopt);
  kb.arrows.keys_read({character_key('z')});
  EXPECT_EQ(kb.news.arrived(), Wake::Latch);
  // The break ends a pause as well, and stays a break.
  kb.arrows.keys_read({pause_key});
  kb.news.break_pressed();
  EXPECT_FALSE(kb.system.paused());
  EXPECT_EQ(kb.news.arrived(), Wake::Break);
}

TEST(SystemKeys, CtrlPStaysAKeyAsCtrlPrtScAndSwitchesOncePerPress) {
  Keyboard kb;
  kb.arrows.keys_read({switch_key});
  EXPECT_EQ(kb.keys.take_key(), extended_key(ext::ctrl_prtsc));
  EXPECT_TRUE(kb.system.take_switch());
  EXPECT_FALSE(kb.system.take_switch());
  // Two presses before the program looks switch twice: nothing changes.
  kb.arrows.keys_read({switch_key, switch_key});
  EXPECT_FALSE(kb.system.take_switch());
  // With standard input redirected the terminal's keys go nowhere, but the
  // system keys still act.
  Keyboard redirected;
  redirected.keys.set_redirected(true);
  redirected.arrows.keys_read({switch_key, pause_key});
  EXPECT_TRUE(redirected.system.take_switch());
  EXPECT_TRUE(redirected.system.paused());
}

}  // namespace
}  // namespace loramenu
