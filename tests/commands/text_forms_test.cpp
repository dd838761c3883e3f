// How a text file's bytes become what its reads give: UTF-8 lines as the
// codes of their characters, held to the limit in cells; the look ahead
// that decides it; gzip streams read as the text they hold.
#include <gtest/gtest.h>

#include <string>

#include "commands/input_files.hpp"
#include "commands/utf8_text.hpp"
#include "support/failures.hpp"
#include "support/fake_file_service.hpp"
#include "support/gzip.hpp"

namespace loramenu {
namespace {

using testing::failure_of;
using testing::FakeFileService;
using testing::gzip;

const std::string path = "C:\\DOC.TXT";

std::string e_acutes(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "\xc3\xa9";
  return text;
}

// A document opened as the viewer opens it, with how it settled.
struct Document {
  explicit Document(const std::string& contents, bool decompress = true) {
    service.add_file(path, contents);
    files.open_for_reading(1, "DOC.TXT");
    form = files.settle_text_form(1, decompress);
  }
  // Every line of its pages, each in brackets, and the number that stopped
  // the reading, if any.
  std::string pages() {
    std::string out;
    try {
      while (!files.at_end_of_file(1)) out += "[" + files.read_page_line(1) + "]";
    } catch (const Failure& f) {
      out += " " + std::to_string(f.number);
    }
    return out;
  }
  FakeFileService service;
  InputFiles files{service};
  TextForm form;
};

TEST(TextForms, Utf8LinesAreHeldToTheLimitInCells) {
  // 16,384 and 20,000 characters of two bytes each are lines of 32,768 and
  // 40,000 bytes: they come back whole, as one code a character.
  for (const std::size_t n : {std::size_t{16384}, std::size_t{20000}, max_text_length}) {
    Document doc(e_acutes(n) + "\r\nnext\r\n");
    EXPECT_EQ(doc.form, (TextForm{false, true}));
    EXPECT_EQ(doc.pages(), "[" + std::string(n, '\x82') + "][next]") << n;
  }
  // One cell more is too long, whatever the bytes; and a fit of three cells
  // counts as three.
  EXPECT_EQ(Document(e_acutes(max_text_length + 1) + "\r\n").pages(), " 5");
  EXPECT_EQ(Document(e_acutes(max_text_length - 2) + "\xe2\x80\xa6\r\n").pages(), " 5");
  EXPECT_EQ(Document(e_acutes(max_text_length - 3) + "\xe2\x80\xa6\r\n").pages(),
            "[" + std::string(max_text_length - 3, '\x82') + "...]");
  // A code page 437 document counts its bytes, as before.
  EXPECT_EQ(Document(std::string(max_text_length + 1, '\x82') + "\r\n").pages(), " 5");
  // Past the 64 KiB that decided, characters cut by a line's end, and
  // broken ones, are one stand-in each.
  std::string sample = "\xc3\xa9\n";
  while (sample.size() < utf8_look_ahead) sample += std::string(99, 's') + "\n";
  const std::string pages = Document(sample + "end \xe2\x95\r\nnext \xe2\x95x\nlast").pages();
  EXPECT_EQ(pages.substr(pages.size() - 22), "[end \xfe][next \xfex][last]");
}

TEST(TextForms, Utf8FieldsKeepTheirBytesAndAreHeldToTheLimitInCells) {
  // A command file: its fields come back byte for byte, whatever their form.
  const auto fields = [](const std::string& contents) {
    Document doc(contents, false);
    std::string out;
    try {
      while (!doc.files.at_end_of_file(1)) out += "[" + doc.files.read_field(1) + "]";
    } catch (const Failure& f) {
      out += " " + std::to_string(f.number);
    }
    return out;
  };
  const std::string many = e_acutes(20000);
  EXPECT_EQ(fields(many + ",x,\"" + many + "\"\r\n"), "[" + many + "][x][" + many + "]");
  EXPECT_EQ(fields(e_acutes(max_text_length) + ",x"), "[" + e_acutes(max_text_length) + "][x]");
  EXPECT_EQ(fields(e_acutes(max_text_length + 1) + ",x"), " 5");
  // The opening quote counts, as in any field.
  EXPECT_EQ(fields("\"" + e_acutes(max_text_length) + "\""), " 5");
  EXPECT_EQ(fields("\"" + e_acutes(max_text_length - 1) + "\""),
            "[" + e_acutes(max_text_length - 1) + "]");
}

TEST(TextForms, TheLookAheadSeesTheCharacterAtThe64KiBMarkWhole) {
  // Lines of ASCII up to the last byte before the mark.
  std::string ascii;
  while (ascii.size() < utf8_sample_size - 1)
    ascii +=
        std::string(std::min<std::size_t>(99, utf8_sample_size - 2 - ascii.size()), 'a') + "\n";
  ASSERT_EQ(ascii.size(), utf8_sample_size - 1);
  const std::size_t last_line = ascii.rfind('\n', ascii.size() - 2) + 1;
  const std::string tail = ascii.substr(last_line, ascii.size() - last_line - 1);
  // A UTF-8 character that the mark cuts: UTF-8, and read as such.
  Document utf8(ascii + "\xc3\xa9\r\n");
  EXPECT_TRUE(utf8.form.utf8);
  std::string pages = utf8.pages();
  EXPECT_EQ(pages.substr(pages.size() - tail.size() - 5), "[" + tail + "][\x82]");
  // A code page 437 lead byte at the mark, its next byte no continuation:
  // code page 437, byte for byte.
  Document cp437(ascii + "\xc9\xcd\xbb\r\n");
  EXPECT_FALSE(cp437.form.utf8);
  pages = cp437.pages();
  EXPECT_EQ(pages.substr(pages.size() - tail.size() - 7), "[" + tail + "][\xc9\xcd\xbb]");
  // Four bytes at the mark, the last three beyond it.
  EXPECT_TRUE(Document(ascii + "\xf0\x9f\x98\x80").form.utf8);
  // The file ends inside the character: broken.
  EXPECT_FALSE(Document(ascii + "\xe2\x95").form.utf8);
}

TEST(TextForms, AReadFailureMetByTheLookAheadIsTheReadersToReport) {
  // Failing at the first byte: the open and the look ahead raise nothing;
  // the end test, which reads first, does.
  {
    FakeFileService service;
    service.add_file(path, "Caf\xc3\xa9\r\n");
    service.fail_read(path, 71, 0);
    InputFiles files(service);
    files.open_for_reading(1, "DOC.TXT");
    EXPECT_EQ(failure_of([&] { files.settle_text_form(1, true); }), 0);
    EXPECT_EQ(failure_of([&] { files.at_end_of_file(1); }), 71);
  }
  // Failing inside the first line: the line read, once it gets there. What
  // came before the failure still decided the form.
  {
    FakeFileService service;
    service.add_file(path, "Caf\xc3\xa9 " + std::string(300, 'x') + "\r\n");
    service.fail_read(path, 57, 100);
    InputFiles files(service);
    files.open_for_reading(1, "DOC.TXT");
    EXPECT_TRUE(files.settle_text_form(1, true).utf8);
    EXPECT_FALSE(files.at_end_of_file(1));
    EXPECT_EQ(failure_of([&] { files.read_page_line(1); }), 57);
  }
}

TEST(TextForms, AGzipStreamIsReadAsTheTextItHolds) {
  std::string text;
  for (int i = 1; i <= 5000; ++i) text += "line " + std::to_string(i) + "\n";
  Document doc(gzip(text));
  EXPECT_EQ(doc.form, (TextForm{true, false}));
  std::string expected;
  for (int i = 1; i <= 5000; ++i) expected += "[line " + std::to_string(i) + "]";
  // Settled again, it stays as it is.
  EXPECT_EQ(doc.files.settle_text_form(1, true), (TextForm{true, false}));
  EXPECT_EQ(doc.pages(), expected);

  // With the same rules: UTF-8 inside, decided on what it decompresses to;
  // the limit; Ctrl-Z ending the data.
  Document utf8(gzip("Caf\xc3\xa9 \xe2\x80\x94 \xe2\x80\x9cnew\xe2\x80\x9d\r\n"));
  EXPECT_EQ(utf8.form, (TextForm{true, true}));
  EXPECT_EQ(utf8.pages(), "[Caf\x82 - \"new\"]");
  EXPECT_EQ(Document(gzip(std::string(max_text_length + 1, 'z'))).pages(), " 5");
  EXPECT_EQ(Document(gzip("before\r\n\x1a"
                          "after\r\n"))
                .pages(),
            "[before]");
  // Members one after another read as one text; padding after them is
  // left aside, as gunzip leaves it.
  EXPECT_EQ(Document(gzip("one\r\n") + gzip("two\r\n")).pages(), "[one][two]");
  EXPECT_EQ(Document(gzip("one\r\n") + std::string(512, '\0')).pages(), "[one]");
  // An empty stream is an empty text.
  EXPECT_EQ(Document(gzip("")).pages(), "");
  // Where decompressing is not asked for (the command file), or the magic
  // is not there, the bytes are read as they are.
  EXPECT_EQ(Document("\x1f\x8bxy", false).form, (TextForm{false, false}));
  EXPECT_EQ(Document("\x1fxy").pages(), "[\x1fxy]");
}

TEST(TextForms, ACorruptGzipStreamFailsAtTheReadThatMeetsIt) {
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i * 7919 % 100003) + "\r\n";
  const std::string stream = gzip(text);

  // Damaged in the middle: the first lines come, then a read error where
  // the damage is met; never at the open.
  std::string damaged = stream;
  for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] ^= 0x55;
  Document middle(damaged);
  EXPECT_TRUE(middle.form.compressed);
  std::string pages = middle.pages();
  EXPECT_EQ(pages.substr(pages.size() - 3), " 57");
  EXPECT_EQ(pages.substr(0, 6), "[0][79");

  // Cut short: the text up to the cut, then the error.
  pages = Document(stream.substr(0, stream.size() / 3)).pages();
  EXPECT_EQ(pages.substr(pages.size() - 3), " 57");
  // A check sum that does not match: the whole text, then the error at
  // the end test that reaches the end of the stream.
  std::string bad_check = gzip("short\r\n");
  bad_check[bad_check.size() - 5] ^= 1;
  EXPECT_EQ(Document(bad_check).pages(), "[short] 57");
  // Nothing but the magic and garbage: the end test fails.
  EXPECT_EQ(Document("\x1f\x8b garbage").pages(), " 57");
}

}  // namespace
}  // namespace loramenu
