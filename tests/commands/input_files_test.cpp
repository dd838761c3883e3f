#include "commands/input_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/failures.hpp"
#include "support/fake_file_service.hpp"

namespace loramenu {
namespace {

using testing::failure_of;

using testing::FakeFileService;

const std::string path = "C:\\DATA.TXT";

// What a sequence of reads makes of the bytes: each text in brackets, and
// the error number that stopped the reading, if any.
enum class Mode {
  Fields,   // end test, then one field, over and over
  Records,  // end test, then three fields, as the command file is read
  Lines,    // end test, then one line
  Pages,    // end test, then one line of a page, as the viewer reads
};

std::string read_all(const std::string& bytes, Mode mode) {
  FakeFileService service;
  service.add_file(path, bytes);
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  std::string out;
  try {
    while (!files.at_end_of_file(1)) {
      const int reads = mode == Mode::Records ? 3 : 1;
      for (int i = 0; i < reads; ++i) {
        const std::string text = mode == Mode::Lines   ? files.read_line(1)
                                 : mode == Mode::Pages ? files.read_page_line(1)
                                                       : files.read_field(1);
        out += '[';
        out += text;
        out += ']';
      }
    }
  } catch (const Failure& f) {
    out += " " + std::to_string(f.number);
  }
  return out;
}

struct Case {
  std::string bytes;
  Mode mode;
  std::string expected;
};

TEST(ReadField, FieldsOfACommandFile) {
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"a,b,c\r\nd,e,f\r\n", Mode::Fields, "[a][b][c][d][e][f]"},
      {"a,b,c\r\nd,e,f", Mode::Fields, "[a][b][c][d][e][f]"},
      // A record cut short by the end of the data.
      {"a,b\r\n", Mode::Records, "[a][b] 62"},
      // A blank line is an empty field, and then the record has no more.
      {"a,b,c\r\n\r\n", Mode::Records, "[a][b][c][] 62"},
      {"a,\r\n\r\nb", Mode::Fields, "[a][][][b]"},
      // A comma at a line's end: the CR ends an empty field.
      {"a,b,\r\nc,d\r\n", Mode::Fields, "[a][b][][c][d]"},
      // LF alone ends nothing: the last field of a line runs into the next.
      {"a,b,c\nd,e,f\n", Mode::Records, "[a][b][cd][e][f] 62"},
      {"a\n\n\rb,c", Mode::Fields, "[ab][c]"},
      {"a\n\r\rb", Mode::Fields, "[a][b]"},
      {"a\rb\r\n\nc", Mode::Fields, "[a][b][c]"},
      // Leading spaces and TABs go, trailing spaces go, trailing TABs stay.
      {"  a  ,\tb\t, \t c \r\n", Mode::Fields, "[a][b\t][c]"},
      {"a,   ", Mode::Fields, "[a] 62"},
      {" \t ,x", Mode::Fields, "[][x]"},
      // Quoted fields keep everything up to the closing quote.
      {"\" a, b \",\"x\r\ny\"\r\n", Mode::Fields, "[ a, b ][x\r\ny]"},
      {"\"abc\"def,g\r\n", Mode::Fields, "[abc][def][g]"},
      {"\"a\"   ,b", Mode::Fields, "[a][b]"},
      {"\"a\"  \r\nb", Mode::Fields, "[a][b]"},
      {"\"a\"\"b\"", Mode::Fields, "[a][b]"},
      {"\"abc", Mode::Fields, "[abc]"},
      {"   \"a b\"", Mode::Fields, "[a b]"},
      // A quote behind leading TABs quotes the rest, which then ends at the
      // next quote.
      {"\t\"ab\"cd,e", Mode::Fields, "[ab][e]"},
      {"\t\"ab", Mode::Fields, "[ab]"},
      {"ab\"cd\",e", Mode::Fields, "[ab\"cd\"][e]"},
      // NUL vanishes; Ctrl-Z ends the data.
      {"a" + nul + "b,\"c" + nul + "d\"\r\n", Mode::Fields, "[ab][cd]"},
      // clang-format off
      {"a,b\r\n\x1a" "c,d\r\n", Mode::Fields, "[a][b]"},
      {"ab\x1a" "cd", Mode::Fields, "[ab]"},
      {"\x1a" "a,b", Mode::Fields, ""},
      // clang-format on
      {"", Mode::Fields, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.bytes, c.mode), c.expected) << c.bytes;
}

// Each field with the line and column where its read starts and, when it
// ran two lines together, the LF where it did.
std::string fields_with_positions(const std::string& bytes, bool device = false) {
  FakeFileService service;
  service.add_file(path, bytes, device);
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  const auto at = [](const TextPosition& p) {
    return std::to_string(p.line) + ":" + std::to_string(p.column) + "+" + std::to_string(p.offset);
  };
  std::string out;
  try {
    while (!files.at_end_of_file(1)) {
      const TextPosition start = files.position(1);
      out += "[" + files.read_field(1) + "@" + at(start);
      if (const auto joined = files.joined_lines_at(1)) out += " joined " + at(*joined);
      out += "]";
    }
  } catch (const Failure& f) {
    out += " " + std::to_string(f.number) + "@" + at(files.position(1));
  }
  return out;
}

TEST(ReadField, PositionsWhereFieldsStart) {
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"a,b,c\r\nd,e,f\r\n", "[a@1:1+0][b@1:3+2][c@1:5+4][d@2:1+7][e@2:3+9][f@2:5+11]"},
      // Leading spaces are where the field starts; a CR alone is a column.
      {"  a , b\rc", "[a@1:1+0][b@1:6+5][c@1:9+8]"},
      {"\"x\r\ny\",z", "[x\r\ny@1:1+0][z@2:4+7]"},
      // LF alone: the third field runs into the next line at the LF.
      {"a,b,c\nd,e", "[a@1:1+0][b@1:3+2][cd@1:5+4 joined 1:6+5][e@2:3+8]"},
      {"a\n\n\rb,c", "[ab@1:1+0 joined 1:2+1][c@3:4+6]"},
      // An LF with no text before or after it joins nothing.
      {"a,b,c\n", "[a@1:1+0][b@1:3+2][c@1:5+4]"},
      {"a,\n b,c  \n  ,\n", "[a@1:1+0][b@1:3+2][c@2:4+6][@3:4+13]"},
      {"\"a\"\nb", "[a@1:1+0][b@1:4+3]"},
      {"a\n\tb", "[a\tb@1:1+0 joined 1:2+1]"},
      // Where a read that fails has stopped.
      {"a,b\r\n  ", "[a@1:1+0][b@1:3+2] 62@2:3+7"},
  };
  for (const auto& c : cases) EXPECT_EQ(fields_with_positions(c.bytes), c.expected) << c.bytes;
  // A device counts the same way, Ctrl-Z a byte like another.
  EXPECT_EQ(fields_with_positions("a\x1a,b\nc", true), "[a\x1a@1:1+0][bc@1:4+3 joined 1:5+4]");
}

TEST(ReadField, PositionsAcrossBlocks) {
  // Fields on either side of each 512-byte block, a device's byte-long
  // reads, and LF line ends run together: line and column always agree
  // with the offset, and every field starts after the byte that ended the
  // one before.
  for (const std::string line_end : {"\r\n", "\n"}) {
    std::string contents;
    for (int i = 0; contents.size() < 3 * disk_buffer_size; ++i)
      contents += "Entry " + std::to_string(i) + ",run " + std::to_string(i * 7) + ",1" + line_end;
    for (const bool device : {false, true}) {
      FakeFileService service;
      service.add_file(path, contents, device);
      InputFiles files(service);
      files.open_for_reading(1, "DATA.TXT");
      const auto expected_at = [&](std::uint64_t offset) {
        const std::string_view before = std::string_view(contents).substr(0, offset);
        const std::size_t last_lf = before.rfind('\n');
        TextPosition p;
        p.offset = offset;
        p.line = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n')) + 1;
        p.column = static_cast<std::uint32_t>(last_lf == std::string_view::npos ? offset + 1
                                                                                : offset - last_lf);
        return p;
      };
      int joined = 0;
      while (!files.at_end_of_file(1)) {
        const TextPosition start = files.position(1);
        EXPECT_EQ(start, expected_at(start.offset));
        EXPECT_TRUE(start.offset == 0 || contents[start.offset - 1] == ',' ||
                    contents[start.offset - 1] == '\n')
            << start.offset;
        files.read_field(1);
        if (const auto at = files.joined_lines_at(1)) {
          ++joined;
          EXPECT_EQ(contents[at->offset], '\n');
          EXPECT_EQ(*at, expected_at(at->offset));
        }
      }
      // Each LF alone runs a kind into the next name, but the last.
      const auto lines = std::count(contents.begin(), contents.end(), '\n');
      EXPECT_EQ(joined, line_end == "\n" ? lines - 1 : 0) << device;
      EXPECT_EQ(files.position(1), expected_at(contents.size()));
    }
  }
}

TEST(ReadLine, LinesOfAViewedFile) {
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"ab\r\ncd\r\n", Mode::Lines, "[ab][cd]"},
      {"ab\r\ncd", Mode::Lines, "[ab][cd]"},
      {"ab\rcd", Mode::Lines, "[ab][cd]"},
      {"\r\n\r\n", Mode::Lines, "[][]"},
      {"ab\ncd\r\n", Mode::Lines, "[ab\ncd]"},
      {"ab\n\rcd\r\nx", Mode::Lines, "[ab\n\rcd][x]"},
      {"ab\n\r\rcd", Mode::Lines, "[ab\n\r][cd]"},
      {"a" + nul + "b", Mode::Lines, "[ab]"},
      {" a,\"b\" ,c \t\r\n", Mode::Lines, "[ a,\"b\" ,c \t]"},
      {"ab\x1a\r\ncd", Mode::Lines, "[ab]"},
      {"ab\r\n\x1a", Mode::Lines, "[ab]"},
      {"\x1a", Mode::Lines, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.bytes, c.mode), c.expected) << c.bytes;
}

TEST(ReadPageLine, ALoneLfEndsALineAsCrLfDoes) {
  const std::string nul(1, '\0');
  const Case cases[] = {
      // Lines of a DOS text come as read_line gives them.
      {"ab\r\ncd\r\n", Mode::Pages, "[ab][cd]"},
      {"ab\rcd\r\r\n", Mode::Pages, "[ab][cd][]"},
      // A Linux text: the same lines, the last one with or without its end.
      {"ab\ncd\n", Mode::Pages, "[ab][cd]"},
      {"ab\ncd", Mode::Pages, "[ab][cd]"},
      {"\n\nab\n\n", Mode::Pages, "[][][ab][]"},
      // Mixed: each LF that no CR comes before is a line end of its own.
      {"ab\ncd\r\nef\n", Mode::Pages, "[ab][cd][ef]"},
      {"ab\n\r\ncd", Mode::Pages, "[ab][][cd]"},
      {"ab\n\rcd", Mode::Pages, "[ab][][cd]"},
      // NUL vanishes, Ctrl-Z ends the data, other bytes are text.
      {"a" + nul + "b\n" + nul + "\nc\t \x1b\n", Mode::Pages, "[ab][][c\t \x1b]"},
      {"ab\n\x1a"
       "cd\n",
       Mode::Pages, "[ab]"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.bytes, c.mode), c.expected) << c.bytes;
}

TEST(ReadPageLine, ALinuxTextLargerThanOneTextPagesToItsEnd) {
  // As read_line sees it, this is one line too long to hold.
  std::string text;
  int written = 0;
  for (; text.size() <= 3 * max_text_length; ++written)
    text += "line " + std::to_string(written) + "\n";
  EXPECT_EQ(read_all(text, Mode::Lines), " 5");
  FakeFileService service;
  service.add_file(path, text);
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  int lines = 0;
  for (; !files.at_end_of_file(1); ++lines)
    ASSERT_EQ(files.read_page_line(1), "line " + std::to_string(lines));
  EXPECT_EQ(lines, written);
  // A line of a page is held to the same length as any other line.
  EXPECT_EQ(read_all(std::string(max_text_length + 1, 'y') + "\n", Mode::Pages), " 5");
}

TEST(InputFiles, LookingAheadTakesNothingAndStopsAtTheEndOfTheData) {
  FakeFileService service;
  std::string contents;
  for (int i = 0; contents.size() < 3000; ++i) contents += "record " + std::to_string(i) + "\r\n";
  service.add_file(path, contents +
                             "\x1a"
                             "after the end");
  service.add_file("C:\\DEVICE", "abc", true);
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  EXPECT_EQ(files.look_ahead(1, 10), contents.substr(0, 10));
  EXPECT_EQ(files.look_ahead(1, 100000), contents);
  EXPECT_EQ(files.read_line(1), "record 0");
  // From where the reads have got to: the rest of the buffer, then beyond it.
  const std::size_t at = std::string("record 0\r\n").size();
  EXPECT_EQ(files.look_ahead(1, 2000), contents.substr(at, 2000));
  EXPECT_EQ(files.read_line(1), "record 1");
  while (!files.at_end_of_file(1)) files.read_line(1);
  EXPECT_EQ(files.look_ahead(1, 10), "");
  files.close_all_files();

  // A device's bytes cannot be looked at without taking them, nor can the
  // keyboard's.
  files.open_for_reading(1, "device");
  EXPECT_EQ(files.look_ahead(1, 10), "");
  EXPECT_EQ(files.read_line(1), "abc");
  files.close_all_files();
  files.open_for_reading(1, "KYBD:");
  EXPECT_EQ(files.look_ahead(1, 10), "");
  files.close_all_files();
  EXPECT_EQ(failure_of([&] { files.look_ahead(1, 10); }), 52);
}

TEST(ReadLine, LongTextsComeBackWholeUpToTheLimit) {
  const std::string line300(300, 'x');
  EXPECT_EQ(read_all(line300 + "\r\nend", Mode::Lines), "[" + line300 + "][end]");
  EXPECT_EQ(read_all(line300 + ",end", Mode::Fields), "[" + line300 + "][end]");

  const std::string longest(max_text_length, 'y');
  EXPECT_EQ(read_all(longest, Mode::Lines), "[" + longest + "]");
  EXPECT_EQ(read_all(longest, Mode::Fields), "[" + longest + "]");
  EXPECT_EQ(read_all(longest + "y", Mode::Lines), " 5");
  EXPECT_EQ(read_all(longest + "y", Mode::Fields), " 5");
  // The limit counts what was collected, before spaces are trimmed, and
  // counts the opening quote of a quoted field.
  EXPECT_EQ(read_all("\t" + longest, Mode::Fields), " 5");
  EXPECT_EQ(read_all(longest + " ", Mode::Fields), " 5");
  const std::string quoted_content(max_text_length - 1, 'q');
  EXPECT_EQ(read_all("\"" + quoted_content + "\"", Mode::Fields), "[" + quoted_content + "]");
  EXPECT_EQ(read_all("\"" + quoted_content + "q\"", Mode::Fields), " 5");
  // Dropped characters are not collected: NULs, the spaces before a field,
  // the LFs inside one.
  EXPECT_EQ(read_all(std::string(10, '\0') + longest, Mode::Lines), "[" + longest + "]");
  EXPECT_EQ(read_all(std::string(40000, '\0') + longest, Mode::Fields), "[" + longest + "]");
  EXPECT_EQ(read_all(std::string(40000, ' ') + longest, Mode::Fields), "[" + longest + "]");
  EXPECT_EQ(read_all("\n" + std::string(40000, '\n') + longest, Mode::Fields), "[" + longest + "]");
  EXPECT_EQ(read_all("\"" + std::string(40000, '\0') + quoted_content + "\"", Mode::Fields),
            "[" + quoted_content + "]");
}

TEST(ReadLine, NothingReadsForEverWithoutEnding) {
  // Bytes that are dropped never make a text too long, so a field or line
  // that has taken 1 MiB of bytes without ending fails as a long one does,
  // and stops reading there: a disk file at the block holding the byte
  // beyond, a device at that byte.
  struct Source {
    std::string pattern;
    Mode mode;
    bool device;
  };
  const Source sources[] = {
      {std::string(1, '\0'), Mode::Lines, false},
      {std::string(1, '\0'), Mode::Fields, false},
      {" ", Mode::Fields, false},
      {"\n", Mode::Fields, false},
      {"\n\r", Mode::Fields, false},
      {std::string(1, '\0'), Mode::Lines, true},
      {" ", Mode::Fields, true},
      {"\n", Mode::Fields, true},
  };
  for (const Source& source : sources) {
    FakeFileService service;
    if (source.device)
      service.add_file(path, std::string(max_bytes_per_read + 4096, source.pattern[0]), true);
    else
      service.add_generated_file(path, source.pattern, std::size_t{1} << 30);
    InputFiles files(service);
    files.open_for_reading(1, "DATA.TXT");
    EXPECT_EQ(
        failure_of([&] { source.mode == Mode::Lines ? files.read_line(1) : files.read_field(1); }),
        5)
        << source.pattern;
    const std::size_t expected_reads =
        source.device ? max_bytes_per_read + 1 : max_bytes_per_read / disk_buffer_size + 1;
    EXPECT_EQ(service.reads(), static_cast<int>(expected_reads)) << source.pattern;
  }

  // The bytes of the line end count; the LF taken with a CR does not, and
  // each text starts its count afresh.
  const std::string nuls(max_bytes_per_read - 2, '\0');
  EXPECT_EQ(read_all(nuls + "a\r\n" + nuls + "b\r\n", Mode::Lines), "[a][b]");
  EXPECT_EQ(read_all(nuls + "a,b", Mode::Fields), "[a][b]");
  EXPECT_EQ(read_all(nuls + "ab\r\n", Mode::Lines), " 5");
  EXPECT_EQ(read_all("\"" + nuls + "\"  ,b", Mode::Fields), " 5");
}

TEST(ReadLine, AHugeLineFailsWithoutBeingHeld) {
  FakeFileService service;
  service.add_generated_file(path, "x", 100u << 20);
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  EXPECT_EQ(failure_of([&] { files.read_line(1); }), 5);
  // It stopped with the first character beyond the limit.
  EXPECT_EQ(service.reads(), static_cast<int>((max_text_length + disk_buffer_size) / 512));
  EXPECT_EQ(service.open_handles(), 1);
}

TEST(ReadLine, AFailedReadLeavesTheFileWhereItStopped) {
  FakeFileService service;
  service.add_file(path, std::string(max_text_length + 11, 'x') + "\r\nnext\r\n");
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  EXPECT_EQ(failure_of([&] { files.read_line(1); }), 5);
  EXPECT_EQ(files.read_line(1), std::string(10, 'x'));
  EXPECT_EQ(files.read_line(1), "next");
  EXPECT_TRUE(files.at_end_of_file(1));
}

TEST(ReadLine, ExhaustedMemoryIsOutOfStringSpace) {
  FakeFileService service;
  service.add_file(path, "abc");
  service.exhaust_memory_on_read(path);
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  EXPECT_EQ(failure_of([&] { files.read_line(1); }), 14);
  EXPECT_EQ(failure_of([&] { files.read_field(1); }), 14);
}

TEST(InputFiles, ReadsDiskFilesInBlocksOf512) {
  FakeFileService service;
  std::string contents;
  while (contents.size() < 4 * 512) contents += "a,b\r\n";
  contents.resize(4 * 512);
  service.add_file(path, contents);
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  EXPECT_EQ(service.reads(), 0);  // opening reads nothing
  while (!files.at_end_of_file(1)) files.read_field(1);
  // Four full blocks and the empty read that finds the end; the end tests
  // and the look-ahead after each CR cost nothing more.
  EXPECT_EQ(service.reads(), 5);
  EXPECT_TRUE(files.at_end_of_file(1));
  EXPECT_EQ(service.reads(), 5);
}

TEST(InputFiles, NothingAfterCtrlZIsRead) {
  FakeFileService service;
  service.add_file(path, "ab\x1a" + std::string(5000, 'z'));
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  EXPECT_EQ(files.read_line(1), "ab");
  EXPECT_TRUE(files.at_end_of_file(1));
  EXPECT_EQ(failure_of([&] { files.read_line(1); }), 62);
  EXPECT_EQ(failure_of([&] { files.read_field(1); }), 62);
  EXPECT_EQ(service.reads(), 1);
}

TEST(InputFiles, CharacterDevicesAreReadByteByByteWithCtrlZ) {
  FakeFileService service;
  // clang-format off
  service.add_file("C:\\DEVICE", "a\x1a" "b\r\nc", true);
  InputFiles files(service);
  files.open_for_reading(1, "device");
  EXPECT_EQ(files.read_line(1), "a\x1a" "b");
  // clang-format on
  EXPECT_EQ(service.reads(), 5);  // a, Ctrl-Z, b, CR and the LF after it
  EXPECT_EQ(files.read_line(1), "c");
  EXPECT_TRUE(files.at_end_of_file(1));
}

TEST(InputFiles, EmptyFileIsAtItsEndAtOnce) {
  FakeFileService service;
  service.add_file(path, "");
  InputFiles files(service);
  files.open_for_reading(1, "DATA.TXT");
  EXPECT_TRUE(files.at_end_of_file(1));
  EXPECT_EQ(failure_of([&] { files.read_field(1); }), 62);
  EXPECT_EQ(failure_of([&] { files.read_line(1); }), 62);
}

TEST(InputFiles, ChannelsAndNames) {
  FakeFileService service;
  service.add_file(path, "x");
  service.add_file("C:\\DOCS\\README.DOC", "readme");
  InputFiles files(service);

  EXPECT_EQ(failure_of([&] { files.open_for_reading(0, "DATA.TXT"); }), 52);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(256, "DATA.TXT"); }), 52);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, ""); }), 52);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "*.TXT"); }), 64);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "MISSING"); }), 53);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "NODIR\\MISSING"); }), 76);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "D:DATA.TXT"); }), 68);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "LPT1:"); }), 54);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "SCRN:"); }), 54);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "PIPE:"); }), 68);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "COM1:"); }), 68);
  // A failed open leaves the channel closed: it opens now.
  EXPECT_EQ(service.open_handles(), 0);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "DATA.TXT"); }), 0);
  files.close_all_files();

  for (int channel : {0, 1, 2, 255, 256}) {
    EXPECT_EQ(failure_of([&] { files.at_end_of_file(channel); }), 52);
    EXPECT_EQ(failure_of([&] { files.read_field(channel); }), 52);
    EXPECT_EQ(failure_of([&] { files.read_line(channel); }), 52);
  }

  files.open_for_reading(1, "docs\\readme.doc");
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "DATA.TXT"); }), 55);
  files.open_for_reading(255, "data.txt");
  EXPECT_EQ(files.read_line(1), "readme");
  EXPECT_EQ(files.read_line(255), "x");
  EXPECT_EQ(service.open_handles(), 2);

  files.close_all_files();
  EXPECT_EQ(service.open_handles(), 0);
  EXPECT_EQ(failure_of([&] { files.read_line(1); }), 52);
  EXPECT_EQ(failure_of([&] { files.read_line(255); }), 52);
  EXPECT_EQ(service.open_handles(), 0);
  EXPECT_EQ(failure_of([&] { files.at_end_of_file(1); }), 52);
  files.close_all_files();  // nothing open: nothing happens
  files.open_for_reading(1, "DATA.TXT");
}

TEST(InputFiles, TheKeyboardOpensButHasNoEndTest) {
  FakeFileService service;
  InputFiles files(service);
  for (const char* name : {"KYBD:", "kybd:"}) {
    files.open_for_reading(1, name);
    EXPECT_EQ(failure_of([&] { files.at_end_of_file(1); }), 5);
    files.close_all_files();
  }
}

TEST(InputFiles, RefusalsOfTheSystemPassThrough) {
  FakeFileService service;
  service.add_file(path, std::string(600, 'r'));
  service.fail_read(path, 71, 512);
  service.add_file("C:\\LOCKED", "");
  service.fail_open("C:\\LOCKED", 70);
  InputFiles files(service);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "LOCKED"); }), 70);
  files.open_for_reading(1, "DATA.TXT");
  EXPECT_EQ(failure_of([&] { files.read_line(1); }), 71);
  EXPECT_EQ(service.open_handles(), 1);
}

TEST(InputFiles, ARefusedCloseStillReleasesEveryChannel) {
  FakeFileService service;
  service.add_file("C:\\A", "a");
  service.add_file("C:\\B", "b");
  service.fail_close("C:\\A", 57);
  InputFiles files(service);
  files.open_for_reading(1, "A");
  files.open_for_reading(2, "B");
  EXPECT_EQ(failure_of([&] { files.close_all_files(); }), 57);
  EXPECT_EQ(service.open_handles(), 0);
  EXPECT_EQ(failure_of([&] { files.close_all_files(); }), 0);
  // Both channels are free again.
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "A"); }), 0);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(2, "B"); }), 0);
}

}  // namespace
}  // namespace loramenu
