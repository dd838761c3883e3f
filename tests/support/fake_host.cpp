/*
 * Plays both the user and the system for a program under test. A test queues actions, and each
 * time the program waits the keyboard's idle hook runs the next one, such as feeding keys into
 * that same keyboard. With the queue empty the hook throws ScriptEnded, which run_program turns
 * into a Run without an end. The helpers at the end turn the model's screen into text a test can
 * compare.
 */
#include "support/fake_host.hpp"

namespace loramenu::testing {

void FakeTerminal::write(std::string_view b) {
  bytes += b;
  shown.apply(b);
}

void FakeTerminal::resize(int cols, int rows) {
  size_ = {cols, rows};
  ++resizes_;
}

StartResult FakeSystem::run_program(const std::vector<std::string>& argv) {
  // Recorded before the result is looked at, so a start that is refused is in runs too.
  runs.push_back(argv);
  if (result == StartResult::Ran && while_running) while_running();
  return result;
}

FakeHost::FakeHost() {
  keyboard.news.set_idle_hook([this] {
    ++waits;
    if (script.empty()) throw ScriptEnded{};
    // Taken off the queue before it runs, so an action that throws does not stay at the front.
    auto action = std::move(script.front());
    script.pop_front();
    action();
  });
}

FakeHost& FakeHost::then(std::function<void()> action) {
  script.push_back(std::move(action));
  return *this;
}

FakeHost& FakeHost::press(const KeyText& key) {
  return then([this, key] { keyboard.arrows.keys_read({key}); });
}

FakeHost& FakeHost::type(const std::string& keys) {
  return then([this, keys] {
    for (char c : keys) keyboard.arrows.keys_read({character_key(static_cast<std::uint8_t>(c))});
  });
}

FakeHost& FakeHost::up() { return press(extended_key(ext::up)); }
FakeHost& FakeHost::down() { return press(extended_key(ext::down)); }

Run run_program(Program& program) {
  try {
    return Run{run_restart_loop(program)};
  } catch (const ScriptEnded&) {
    return Run{};
  }
}

std::string rows_text(const TextScreen& screen, int first, int last) {
  std::string text;
  for (int r = first; r <= last; ++r) {
    std::string row = screen.row_text(r);
    // On a blank row find_last_not_of gives npos, npos + 1 wraps to 0, and the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\n";
  }
  return text;
}

std::string rows_colours(const TextScreen& screen, int row, int first_col, int last_col) {
  static const char fg[] = "0123456789abcdef";
  std::string text;
  for (int c = first_col; c <= last_col; ++c) {
    const std::uint8_t a = screen.cell(row, c).attr;
    text += fg[a & 15];
    // Attribute 0x4F gives "fE"; 0xCF, the same but blinking, gives "fE*".
    text += static_cast<char>('A' + ((a >> 4) & 7));
    if (a & 0x80) text += '*';
  }
  return text;
}

int highlighted_slot(const TextScreen& screen) {
  for (int slot = 0; slot < 8; ++slot)
    if (rows_colours(screen, 10 + slot, 2, 2) == "fE") return slot;
  return -1;
}

}  // namespace loramenu::testing
