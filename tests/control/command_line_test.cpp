#include "control/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace loramenu {
namespace {

CommandLine parse(std::vector<const char*> args, bool utf8 = true) {
  args.insert(args.begin(), "loramenu");
  return parse_command_line(static_cast<int>(args.size()), args.data(), utf8);
}

TEST(CommandLine, ReadsOptionsAsUnixToolsDo) {
  using R = StartRequest;
  // Cases that leave directory out expect no operand; nullopt keeps that apart from an operand of
  // whatever text.
  const struct {
    std::vector<const char*> args;
    StartRequest request;
    std::string problem;
    std::optional<std::string> directory = std::nullopt;
  } cases[] = {
      {{}, R::RunMenu, ""},
      {{"--"}, R::RunMenu, ""},
      {{"--help"}, R::ShowHelp, ""},
      {{"-h"}, R::ShowHelp, ""},
      {{"--version"}, R::ShowVersion, ""},
      {{"-V"}, R::ShowVersion, ""},
      // The first option that answers or is wrong decides.
      {{"--version", "--help"}, R::ShowVersion, ""},
      {{"-Vh"}, R::ShowVersion, ""},
      {{"-hx"}, R::ShowHelp, ""},
      {{"--help", "--nope"}, R::ShowHelp, ""},
      {{"--nope", "--help"}, R::UsageError, "unknown option '--nope'"},
      {{"--x"}, R::UsageError, "unknown option '--x'"},
      {{"-x"}, R::UsageError, "unknown option '-x'"},
      {{"-xh"}, R::UsageError, "unknown option '-x'"},
      {{"-v"}, R::UsageError, "unknown option '-v'"},
      {{"--Help"}, R::UsageError, "unknown option '--Help'"},
      {{"--vers"}, R::UsageError, "unknown option '--vers'"},
      {{"---help"}, R::UsageError, "unknown option '---help'"},
      {{"--help=yes"}, R::UsageError, "option '--help' takes no value"},
      {{"--version="}, R::UsageError, "option '--version' takes no value"},
      {{"--nope=1"}, R::UsageError, "unknown option '--nope=1'"},
      // One operand: the directory to start in, whatever it looks like;
      // whether it is one is found out when it is entered.
      {{"docs"}, R::RunMenu, "", "docs"},
      {{"-"}, R::RunMenu, "", "-"},
      {{""}, R::RunMenu, "", ""},
      {{"--", "--help"}, R::RunMenu, "", "--help"},
      {{"--", "-x"}, R::RunMenu, "", "-x"},
      {{"docs", "--"}, R::RunMenu, "", "docs"},
      {{"docs", "--help"}, R::ShowHelp, ""},
      {{"docs", "-x"}, R::UsageError, "unknown option '-x'"},
      // A second one is refused.
      {{"docs", "more"}, R::UsageError, "unexpected argument 'more'"},
      {{"docs", "--", "more"}, R::UsageError, "unexpected argument 'more'"},
      {{"docs", "more", "--help"}, R::UsageError, "unexpected argument 'more'"},
      // The check reads the command file instead of starting the menu, of
      // the directory given before or after it.
      {{"--check"}, R::CheckCommandFile, ""},
      {{"--check", "docs"}, R::CheckCommandFile, "", "docs"},
      {{"docs", "--check"}, R::CheckCommandFile, "", "docs"},
      {{"--check", "--", "--check"}, R::CheckCommandFile, "", "--check"},
      {{"--check", "--help"}, R::ShowHelp, ""},
      {{"--check", "docs", "more"}, R::UsageError, "unexpected argument 'more'"},
      {{"--check=docs"}, R::UsageError, "option '--check' takes no value"},
      {{"--check", "-x"}, R::UsageError, "unknown option '-x'"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Quotes the arguments for the failure message, as in '--check' 'docs', since the table rows
    // have no names.
    for (const char* a : c.args) shown += std::string(" '") + a + "'";
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.request, c.request) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
    // For the other requests the directory is not compared, so {"docs", "--help"} passes whether
    // or not docs was kept.
    if (c.request == R::RunMenu || c.request == R::CheckCommandFile) {
      EXPECT_EQ(line.directory, c.directory) << shown;
    }
  }
}

// The two streams an answer is written to, read back as strings.
struct Streams {
  char* out_text = nullptr;
  char* err_text = nullptr;
  std::size_t out_size = 0, err_size = 0;
  // Members are initialised in the order declared, so the pointers and sizes are set before
  // open_memstream gets their addresses. The streams keep those addresses, so a copy of the object
  // would not receive the text.
  std::FILE* out = open_memstream(&out_text, &out_size);
  std::FILE* err = open_memstream(&err_text, &err_size);

  // Good for one call, since it closes both streams.
  int answer(const CommandLine& line) {
    const int status = answer_command_line(line, out, err);
    finish();
    return status;
  }
  // Closing flushes the streams and brings the text pointers and sizes up to date. The nulls tell
  // the destructor that nothing is left to close.
  void finish() {
    std::fclose(out);
    std::fclose(err);
    out = err = nullptr;
  }
  std::string out_string() const { return out_text ? out_text : ""; }
  std::string err_string() const { return err_text ? err_text : ""; }
  // Closes first, because an open stream may still write to its buffer; the buffers belong to the
  // caller of open_memstream and are released with free.
  ~Streams() {
    if (out) std::fclose(out);
    if (err) std::fclose(err);
    std::free(out_text);
    std::free(err_text);
  }
};

TEST(CommandLine, AnswersOnStandardOutput) {
  Streams help;
  EXPECT_EQ(help.answer(parse({"--help"})), 0);
  EXPECT_EQ(help.out_string(), help_text());
  EXPECT_EQ(help.err_string(), "");
  EXPECT_TRUE(help_text().starts_with(usage_line()));
  for (const char* listed : {"--check", "-h, --help", "-V, --version", "man loramenu"})
    EXPECT_NE(help_text().find(listed), std::string::npos) << listed;

  Streams version;
  EXPECT_EQ(version.answer(parse({"-V"})), 0);
  EXPECT_EQ(version.out_string(), "loramenu " LORAMENU_VERSION "\n");
  EXPECT_EQ(version.err_string(), "");
}

TEST(CommandLine, UsageErrorGoesToStandardErrorWithStatusTwo) {
  Streams s;
  EXPECT_EQ(s.answer(parse({"--x"})), 2);
  EXPECT_EQ(s.out_string(), "");
  EXPECT_EQ(s.err_string(), "loramenu: unknown option '--x'\n" + std::string(usage_line()));
}

// Given a command to run as a shell is (ssh host cmd, scp, su -c), the
// program says in one line what it is and runs nothing.
TEST(CommandLine, AShellsDashCIsRefusedSayingWhy) {
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"-c", "ls -l"}, {"-c"}, {"-cx"}, {"docs", "-c", "true"}}) {
    Streams s;
    EXPECT_EQ(s.answer(parse(args)), 2) << args.size();
    EXPECT_EQ(s.out_string(), "");
    EXPECT_EQ(s.err_string(), "loramenu is a menu, not a command shell: -c is not accepted\n");
  }
}

// An argument echoed by a message reaches the terminal: its controls go out
// as \xNN, and so does anything else a terminal could take for one.
TEST(CommandLine, EchoedArgumentsHaveTheirControlsEscaped) {
  const struct {
    std::vector<const char*> args;
    bool utf8;
    std::string problem;
  } cases[] = {
      {{"--\x1b]0;owned\x07"}, true, "unknown option '--\\x1B]0;owned\\x07'"},
      {{"-\x1b"}, true, "unknown option '-\\x1B'"},
      {{"--help\r=1"}, true, "unknown option '--help\\x0D=1'"},
      {{"--check\x9b=1"}, true, "unknown option '--check\\x9B=1'"},
      {{"docs", "caf\xc3\xa9"}, true, "unexpected argument 'caf\xc3\xa9'"},
      // A UTF-8 character to a terminal that is not UTF-8: its bytes could
      // be C1 controls there.
      {{"docs", "caf\xc3\xa9"}, false, "unexpected argument 'caf\\xC3\\xA9'"},
      {{"docs", "\xc2\x9b" "2J"}, true, "unexpected argument '\\xC2\\x9B2J'"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.args, c.utf8);
    EXPECT_EQ(line.request, StartRequest::UsageError) << c.problem;
    EXPECT_EQ(line.problem, c.problem);
  }
}

TEST(CommandLine, AnswerThatCannotBeWrittenExitsOne) {
  for (const char* option : {"--help", "--version"}) {
    // On Linux, writes to /dev/full fail with ENOSPC. A text as short as the version stays in the
    // stream's buffer until flushed, so status 1 shows that the failure was looked for after a
    // flush.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    Streams s;
    // Called directly, as answer would pass the memory stream for output; finish then has to be
    // called by hand before err_string.
    EXPECT_EQ(answer_command_line(parse({option}), full, s.err), 1) << option;
    std::fclose(full);
    s.finish();
    EXPECT_EQ(s.err_string(),
              "loramenu: cannot write to standard output: No space left on device\n")
        << option;
  }
}

}  // namespace
}  // namespace loramenu
