// The whole program on the fake host where its reads meet sources that
// never end or stay silent, and ways out that meet a close the system
// refuses: a request to end is acted on in the middle of any read, the
// frame is on the terminal before a read waits, and no way out is turned
// into another by a failing close.
#include <signal.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "errors/location_codes.hpp"
#include "support/failures.hpp"
#include "support/fake_host.hpp"

namespace loramenu {
namespace {

using testing::failure_of;
using testing::FakeFileService;
using testing::FakeHost;
using testing::run_program;

constexpr std::string_view documentation_title =
    "                                 DOCUMENTATION                                  ";

// The fake files with devices added: one that sends the same byte for
// ever, or one whose writer stays silent. They answer the program's read
// hooks as the real service does: each read asks whether to go on, and a
// read that would wait says so first.
class DeviceFiles final : public FileService {
 public:
  explicit DeviceFiles(FakeFileService& files) : files_(files) {}

  // byte: what the device sends for ever; nothing: it stays silent, and
  // while_silent runs each time the read would look again.
  void add_device(const std::string& dos_path, std::optional<char> byte) {
    files_.add_file(dos_path, "");
    devices_[FakeFileService::host_path(dos_path)] = byte;
  }
  std::function<void()> after_each_read;
  std::function<void()> while_silent;
  int device_reads = 0;
  int open_devices = 0;

  std::vector<std::string> list_directory(const std::string& directory) override {
    return files_.list_directory(directory);
  }
  OpenedFile open(const std::string& path) override {
    const auto it = devices_.find(path);
    if (it == devices_.end()) return files_.open(path);
    ++open_devices;
    open_[next_handle_] = it->second;
    return {next_handle_++, true};
  }
  std::size_t read(int handle, std::span<std::uint8_t> into) override {
    hooks_.each_read();
    const auto it = open_.find(handle);
    if (it == open_.end()) return files_.read(handle, into);
    ++device_reads;
    if (it->second) {
      into[0] = static_cast<std::uint8_t>(*it->second);
      if (after_each_read) after_each_read();
      return 1;
    }
    hooks_.before_wait();
    // A writer that never writes: the real service looks a few times a
    // second; here a bounded number of times, then the writer goes away.
    for (int look = 0; look < 10; ++look) {
      if (while_silent) while_silent();
      hooks_.each_read();
    }
    return 0;
  }
  void close(int handle) override {
    if (open_.erase(handle) != 0)
      --open_devices;
    else
      files_.close(handle);
  }
  void set_read_hooks(ReadHooks hooks) override { hooks_ = std::move(hooks); }

 private:
  FakeFileService& files_;
  std::map<std::string, std::optional<char>> devices_;
  std::map<int, std::optional<char>> open_;
  int next_handle_ = 1000;
  ReadHooks hooks_;
};

struct DeviceHost {
  FakeHost fake;
  DeviceFiles files{fake.files};
  Host host() {
    return Host{fake.terminal, fake.keyboard, files, fake.system, fake.system, fake.system};
  }
};

bool error_panel_shown(const TextScreen& s) {
  return s.row_text(10).find("VANTOLA ERROR CODE") != std::string::npos;
}

TEST(Reads, AnEndlessDeviceFailsAfterOneMebibyteOfDroppedBytes) {
  // As the command file, the load's fallback takes the failure.
  {
    DeviceHost h;
    h.files.add_device("C:\\LORAMENU.CMD", '\0');
    Program program(h.host());
    run_program(program);
    EXPECT_EQ(program.screen().row_text(10).substr(0, 10), " FIX ERROR");
    EXPECT_EQ(h.files.device_reads, static_cast<int>(max_bytes_per_read) + 1);
    EXPECT_EQ(h.files.open_devices, 0);
  }
  // As a document, the error panel shows it at the line's step.
  {
    DeviceHost h;
    h.fake.command_file("Device,DEVICE,2\r\n");
    h.files.add_device("C:\\DEVICE", '\0');
    h.fake.enter();
    Program program(h.host());
    run_program(program);
    EXPECT_EQ(program.screen().row_text(10).substr(24, 31), "VANTOLA ERROR CODE  5 - 5120   ");
  }
}

TEST(Reads, ARequestToEndActsInTheMiddleOfAnEndlessRead) {
  for (const bool document : {false, true}) {
    DeviceHost h;
    if (document) {
      h.fake.command_file("Device,DEVICE,2\r\n");
      h.fake.enter();
    }
    h.files.add_device(document ? "C:\\DEVICE" : "C:\\LORAMENU.CMD", ' ');
    h.files.after_each_read = [&] {
      if (h.files.device_reads == 1000) h.fake.system.signal = SIGTERM;
    };
    Program program(h.host());
    const auto end = run_program(program).end;
    ASSERT_TRUE(end) << document;
    EXPECT_EQ(end->signal, SIGTERM);
    EXPECT_EQ(end->exit_code, 128 + SIGTERM);
    // The read after the request was the last; no panel, and the device closed.
    EXPECT_EQ(h.files.device_reads, 1000);
    EXPECT_FALSE(error_panel_shown(program.screen()));
    EXPECT_EQ(h.files.open_devices, 0);
    EXPECT_EQ(h.fake.files.open_handles(), 0);
  }
}

TEST(Reads, TheFrameIsOnTheTerminalBeforeAReadWaits) {
  DeviceHost h;
  h.fake.command_file("Device,DEVICE,2\r\n");
  h.files.add_device("C:\\DEVICE", std::nullopt);
  h.fake.enter();
  std::string title_shown, window_shown;
  h.files.while_silent = [&] {
    const auto& shown = h.fake.terminal.shown;
    title_shown = shown.row_text(6);
    window_shown.clear();
    for (int row = 7; row <= 24; ++row) window_shown += shown.row_text(row) + "|";
    h.fake.system.signal = SIGHUP;
  };
  Program program(h.host());
  const auto end = run_program(program).end;
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGHUP);
  EXPECT_EQ(title_shown, documentation_title);
  std::string blank_window;
  for (int row = 7; row <= 24; ++row) blank_window += std::string(80, ' ') + "|";
  EXPECT_EQ(window_shown, blank_window);
}

// Each way out, with the viewed file open when it comes and the system
// refusing to close it: the way out ends as it would have.
struct WayOut {
  const char* name;
  std::function<void(FakeHost&)> arrange;
  int exit_code;
  int signal;
  std::string report;       // what goes to standard output
  const char* on_terminal;  // shown on the terminal as the program ends
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class FailingClose : public ::testing::TestWithParam<WayOut> {};

TEST_P(FailingClose, NeverTurnsAWayOutIntoAnother) {
  const WayOut& w = GetParam();
  FakeHost fake;
  fake.command_file("View,DATA.TXT,2\r\n");
  fake.files.fail_close("C:\\DATA.TXT", 57);
  w.arrange(fake);
  Program program(fake.host());
  std::optional<ProgramEnd> end;
  ASSERT_NO_THROW(end = run_program(program).end);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, w.exit_code);
  EXPECT_EQ(end->signal, w.signal);
  EXPECT_EQ(fake.system.out, w.report);
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += fake.terminal.shown.row_text(row) + "\n";
  EXPECT_NE(shown.find(w.on_terminal), std::string::npos) << shown;
  EXPECT_EQ(fake.files.open_handles(), 0);
  // The refused close still released the channel.
  EXPECT_EQ(failure_of([&] { program.files().open_for_reading(1, "DATA.TXT"); }), 0);
}

const std::string long_line(max_text_length + 1, 'x');

INSTANTIATE_TEST_SUITE_P(
    Reads, FailingClose,
    ::testing::Values(WayOut{"EndOfRedirectedInput",
                             [](FakeHost& fake) {
                               fake.files.add_file("C:\\DATA.TXT", "one\r\ntwo\r\n");
                               fake.keyboard.keys.set_redirected(true);
                               fake.then([&fake] { fake.keyboard.keys.input_byte('\r'); });
                               fake.then([&fake] { fake.keyboard.keys.input_ended(); });
                             },
                             0, 0, "", "two"},
                      // The line is too long for the viewer; the error panel's prompt
                      // then meets the end of input, which no handler may take.
                      WayOut{
                          "FatalReport",
                          [](FakeHost& fake) {
                            fake.files.add_file("C:\\DATA.TXT", long_line);
                            fake.keyboard.keys.set_redirected(true);
                            fake.then([&fake] { fake.keyboard.keys.input_byte('\r'); });
                            fake.then([&fake] { fake.keyboard.keys.input_ended(); });
                          },
                          1, 0,
                          "\r\nInput past end of file in line 7070 of module LORAMENU at address " +
                              loc::address_of(loc::panel_prompt) + "\r\n",
                          "VANTOLA ERROR CODE"},
                      WayOut{"Break",
                             [](FakeHost& fake) {
                               fake.files.add_file("C:\\DATA.TXT", long_line);
                               fake.enter().then([&fake] { fake.keyboard.news.break_pressed(); });
                             },
                             0, 0, "", "*Break*"},
                      WayOut{"TerminationSignal",
                             [](FakeHost& fake) {
                               fake.files.add_file("C:\\DATA.TXT", "one\r\ntwo\r\n");
                               fake.enter().then([&fake] {
                                 fake.system.signal = SIGTERM;
                                 fake.keyboard.news.wake();
                               });
                             },
                             128 + SIGTERM, SIGTERM, "", "two"}),
    [](const ::testing::TestParamInfo<WayOut>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace loramenu
