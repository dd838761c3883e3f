// The printer echo with the real program: the error panels of a printer
// that cannot be had and of one whose writes fail, the pause key on a real
// terminal, and the sample manual printed through a real CUPS, a print
// server of the test's own with a queue that writes its jobs to a file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "e2e/action_screens.hpp"
#include "e2e/tmux_driver.hpp"

extern char** environ;

namespace loramenu::testing {
namespace {

using namespace actions;

const std::string documentation_bar = std::string(33, ' ') + "DOCUMENTATION";
constexpr std::string_view page_prompt = " Hit C to continue... Q to quit...";

// A line of the manual, a PC text, as a UTF-8 terminal shows it.
std::string as_shown(const std::string& line) {
  std::string shown;
  for (char c : trim_right(line)) shown += cp437_utf8(static_cast<std::uint8_t>(c));
  return shown;
}

SessionOptions printing_with(const std::filesystem::path& dir, const std::string& printer,
                             std::string_view before = "") {
  SessionOptions options = program_in(dir, before);
  options.environment.emplace_back("LORAMENU_PRINTER", printer);
  return options;
}

TEST(PrinterEndToEnd, APrinterThatCannotBeHadOrFailsShowsTheDiskPanelAndTheEchoGoesOff) {
  TempDir empty_path;
  struct Case {
    const char* what;
    std::string printer;
    std::string before;  // shell text before the program, on its command line
    int number, location;
  };
  const Case cases[] = {
      {"a path that cannot be opened", "/nonexistent/print.txt", "", 24, 2140},
      {"no LORAMENU_PRINTER and no lp on PATH", "",
       "PATH=" + shell_quote(empty_path.path().string()) + " ", 24, 2140},
      {"a write that fails", "/dev/full", "", 25, 2110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxSession session(printing_with(sample_collection, c.printer, c.before));
    start_menu(session);
    // The echo goes on at the menu's next pass; the first line written
    // after it is the highlight's, one slot down.
    session.send_keys(std::vector<std::string>{"C-p", "Down"});
    ASSERT_TRUE(wait_for_error_panel(session, c.number, c.location, disk_lines));
    session.send_keys("Enter");
    ASSERT_TRUE(wait_menu_on(session, 0));
    // Off: the menu moves without a printer.
    session.send_keys("Up");
    ASSERT_TRUE(wait_menu_on(session, 7));
    session.send_keys("Up");
    ASSERT_TRUE(wait_menu_on(session, 6));
  }
}

TEST(PrinterEndToEnd, CtrlSPausesTheMenuAndTheKeyThatEndsItGoesNoFurther) {
  TempDir dir;
  TmuxSession session(printing_with(sample_collection, (dir.path() / "print.txt").string()));
  const Screen menu = start_menu(session);
  // Each in a read of its own: two arrows during the pause move once after
  // it, and the RETURN that ends it does not run "Today" or anything else.
  session.send_keys("C-s");
  session.send_keys("Down");
  // Paused, the program still sees the terminal's size change: too small,
  // it says so; big enough again, it shows the menu as it stands.
  session.resize(60, 20);
  ASSERT_TRUE(session.wait_for_text(1, "LORAMENU needs at least 80 x 24"));
  session.resize(80, 25);
  ASSERT_TRUE(wait_for_screen(session, menu, "the menu as it was, still paused"));
  session.send_keys("Down");
  session.send_keys("Enter");
  ASSERT_TRUE(wait_menu_on(session, 1));
  // Without the pause the highlight would be on "Today", two slots down.
  session.send_keys("Enter");
  EXPECT_TRUE(session.wait_for_text(6, "LISTING OF FILES"));
}

TEST(PrinterEndToEnd, HoweverThePressesOfAPauseAreBundledTheNextKeyEndsItAndArrowsMoveOnce) {
  // Keys sent in one call arrive in one read, as a slow link or a busy
  // machine bundles them.
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> reads;
  };
  const Case cases[] = {
      {"the pause key and an arrow in one read", {{"C-s", "Down"}, {"Down"}, {"Enter"}}},
      {"two arrows in one read", {{"C-s"}, {"Down", "Down"}, {"Enter"}}},
      {"all in one read", {{"C-s", "Down", "Down", "Enter"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxSession session(program_in(sample_collection));
    start_menu(session);
    for (const std::vector<std::string>& read : c.reads) session.send_keys(read);
    ASSERT_TRUE(wait_menu_on(session, 1));
    // The RETURN that ended the pause ran nothing; this one runs the slot.
    session.send_keys("Enter");
    EXPECT_TRUE(session.wait_for_text(6, "LISTING OF FILES"));
  }
}

TEST(PrinterEndToEnd, AProgramPausedEndsOnARequestToEndWithTheJobSent) {
  TempDir dir;
  const std::filesystem::path job = dir.path() / "print.txt";
  TmuxSession session(printing_with(sample_collection, job.string()));
  start_menu(session);
  session.send_keys(std::vector<std::string>{"C-p", "Down"});
  ASSERT_TRUE(wait_menu_on(session, 1));
  session.send_keys("C-s");
  const std::optional<pid_t> pid = session.program_pid();
  ASSERT_TRUE(pid);
  // An arrow pressed now waits for the pause to end, which it never does:
  // a request to end the program ends it all the same, the job sent as it
  // stands, without the highlight's move.
  session.send_keys("Down");
  kill(*pid, SIGTERM);
  EXPECT_EQ(session.wait_exit(), 128 + SIGTERM);
  EXPECT_EQ(session.stty_after(), session.stty_before());
  EXPECT_TRUE(session.modes_restored());
  EXPECT_EQ(read_file(job), " List the files\n Read the manual\n Today\n");
}

// A print server of the test's own: cupsd on a socket in a directory of
// its own, with one queue, the default, that writes each job to a file as
// it came. The queue's driver passes text on untouched (a plain copy
// filter, as raw queues have none that would write to a file).
class PrintServer {
 public:
  PrintServer() {
    // Filters run as the print system's own user, who must reach the spool.
    chmod(dir_.path().c_str(), 0755);
    socket_ = dir_.path() / "cups.sock";
    output_ = dir_.path() / "printed.txt";
  }
  ~PrintServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (guard_ > 0) {
      // Not needed any more: the server it would stop is gone.
      kill(guard_, SIGKILL);
      waitpid(guard_, nullptr, 0);
      close(guard_fd_);
    }
  }
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // What is missing for a print server here, or empty.
  static std::string missing() {
    std::string what;
    for (const char* file : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lp",
                             "/usr/lib/cups/filter/gziptoany"})
      if (access(file, X_OK) != 0) what += std::string(" ") + file;
    return what;
  }

  ::testing::AssertionResult start() {
    const std::string d = dir_.path().string();
    for (const char* sub : {"spool", "cache", "state", "tmp", "log"}) dir_.make_dir(sub);
    dir_.write_file("cupsd.conf", "Listen " + socket_.string() +
                                      "\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
                                      "DefaultAuthType None\n"
                                      "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                      "<Policy default>\n<Limit All>\nOrder allow,deny\n"
                                      "Allow all\n</Limit>\n</Policy>\n");
    dir_.write_file("cups-files.conf", "FileDevice Yes\nServerRoot " + d + "\nRequestRoot " + d +
                                           "/spool\nCacheDir " + d + "/cache\nStateDir " + d +
                                           "/state\nTempDir " + d + "/tmp\nErrorLog " + d +
                                           "/log/error_log\nAccessLog " + d +
                                           "/log/access_log\nPageLog " + d + "/log/page_log\n");
    dir_.write_file("text.ppd",
                    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                    "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                    "*PCFileName: \"TEXT.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Text)\"\n"
                    "*ModelName: \"Text to file\"\n*ShortNickName: \"Text to file\"\n"
                    "*NickName: \"Text to file\"\n*PSVersion: \"(3010.000) 0\"\n"
                    "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
                    "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
                    "*TTRasterizer: Type42\n*cupsFilter: \"text/plain 0 gziptoany\"\n"
                    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n"
                    "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n"
                    "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"\"\n*CloseUI: *PageRegion\n"
                    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
                    "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n");
    const std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
    const std::string log = d + "/log/stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>("/usr/sbin/cupsd"), const_cast<char*>("-f"),
                    const_cast<char*>("-c"), const_cast<char*>(conf.c_str()),
                    const_cast<char*>("-s"), const_cast<char*>(files.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, argv[0], &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) return ::testing::AssertionFailure() << "cupsd: " << std::strerror(spawned);
    // Should the test die, the server goes with it.
    guard_ = spawn_guard("kill " + std::to_string(pid_), guard_fd_);
    const auto up = eventually(
        [this] { return client({"/usr/bin/lpstat", "-r"}).out.find("is running") != std::string::npos; },
        "cupsd answering on " + socket_.string());
    if (!up) return ::testing::AssertionFailure() << up.message() << "\n" << read_file(dir_.path() / "log/error_log");
    for (const std::vector<std::string>& admin :
         {std::vector<std::string>{"/usr/sbin/lpadmin", "-p", "loramenu-test", "-E", "-v",
                                   "file://" + output_.string(), "-P", d + "/text.ppd"},
          std::vector<std::string>{"/usr/sbin/lpadmin", "-d", "loramenu-test"}}) {
      const ProcessResult r = client(admin);
      if (r.status != 0)
        return ::testing::AssertionFailure() << command_line(admin) << ": " << r.err;
    }
    return ::testing::AssertionSuccess();
  }

  ProcessResult client(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"env", "CUPS_SERVER=" + socket_.string(), "HOME=" + dir_.path().string()});
    return run_process(argv, Timeout{10000});
  }

  const std::filesystem::path& socket() const { return socket_; }
  const std::filesystem::path& output() const { return output_; }
  const std::filesystem::path& home() const { return dir_.path(); }
  std::string log() const { return read_file(dir_.path() / "log/error_log"); }

 private:
  TempDir dir_;
  std::filesystem::path socket_, output_;
  pid_t pid_ = -1;
  pid_t guard_ = -1;
  int guard_fd_ = -1;
};

TEST(PrinterEndToEnd, TheManualsFirstTwoPagesPrintThroughCupsInOrder) {
  if (const std::string missing = PrintServer::missing(); !missing.empty())
    GTEST_SKIP() << "CUPS is not installed here (missing:" << missing
                 << "); tools/install-deps test installs cups-daemon, cups-client and "
                    "cups-core-drivers where it can";
  PrintServer cups;
  ASSERT_TRUE(cups.start());

  SessionOptions options = program_in(sample_collection);
  // The default queue through lp, pointed at the test's own server.
  options.environment.emplace_back("LORAMENU_PRINTER", "");
  options.environment.emplace_back("CUPS_SERVER", cups.socket().string());
  options.environment.emplace_back("HOME", cups.home().string());
  TmuxSession session(options);
  start_menu(session);
  session.send_keys(std::vector<std::string>{"C-p", "Enter"});
  ASSERT_TRUE(session.wait_for_text(23, std::string(page_prompt)));
  session.send_keys("C");
  const std::vector<std::vector<std::string>> pages = sample_manual_pages();
  ASSERT_GE(pages.size(), 3u) << "the sample manual is no longer three pages long";
  // The second page is there once its first line with text is.
  std::size_t first = 0;
  while (first < pages[1].size() && trim_right(pages[1][first]).empty()) ++first;
  ASSERT_LT(first, pages[1].size());
  ASSERT_TRUE(session.wait_for_text(7 + static_cast<int>(first), trim_right(pages[1][first])));
  // At the prompt Ctrl+P is no key; the switch comes with the next step,
  // as the viewer closes the manual.
  session.send_keys(std::vector<std::string>{"C-p", "q"});
  ASSERT_TRUE(wait_menu_on(session, 0));

  std::string expected = documentation_bar + "\n";
  for (int page = 0; page < 2; ++page) {
    for (const std::string& line : pages[static_cast<std::size_t>(page)])
      expected += as_shown(line) + "\n";
    expected += std::string(page_prompt) + "\n";
  }
  const auto printed = eventually(
      [&] { return read_file(cups.output()).size() >= expected.size(); }, "the job printed");
  ASSERT_TRUE(printed) << cups.log() << "\njobs:\n"
                       << cups.client({"/usr/bin/lpstat", "-W", "all", "-o"}).out;
  EXPECT_EQ(read_file(cups.output()), expected);
  // One job, titled as the program's.
  const ProcessResult jobs = cups.client({"/usr/bin/lpstat", "-W", "completed", "-o"});
  EXPECT_NE(jobs.out.find("loramenu-test-1 "), std::string::npos) << jobs.out;
  EXPECT_EQ(jobs.out.find("loramenu-test-2 "), std::string::npos) << jobs.out;
}

}  // namespace
}  // namespace loramenu::testing
