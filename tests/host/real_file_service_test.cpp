#include "host/real_file_service.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/dos_lens.hpp"
#include "commands/input_files.hpp"
#include "commands/utf8_text.hpp"
#include "support/failures.hpp"

namespace loramenu::host {
namespace {

using testing::failure_of;

namespace fs = std::filesystem;

// A fresh directory standing for the collection, removed afterwards.
class Lens : public ::testing::Test {
 protected:
  // The collection lies one level below root_, so that a test can put files beside it which are
  // outside the collection but still removed with it.
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char name[] = "/tmp/loramenu-lens-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    fs::create_directory(root_ / "collection");
  }
  // Errors are ignored because many tests have no secret.txt, and a failed cleanup should not fail
  // a test.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_ / "collection" / "secret.txt", fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  fs::path dir() const { return root_ / "collection"; }

  // Makes the missing parent directories first. Binary mode keeps line ends and Ctrl-Z exactly as
  // given.
  void write(const fs::path& relative, const std::string& contents) const {
    fs::create_directories((dir() / relative).parent_path());
    std::ofstream(dir() / relative, std::ios::binary) << contents;
  }

  // The whole file behind a DOS path, read as the file input reads it.
  static std::string contents(RealFileService& service, std::string_view dos_path) {
    const OpenedFile file = open_dos_path(service, dos_path);
    std::string text;
    std::uint8_t buffer[512];
    // A count of 0 is the end of the data; a shorter read than 512 is not, so the loop goes on
    // until 0.
    while (const std::size_t n = service.read(file.handle, buffer))
      text.append(reinterpret_cast<const char*>(buffer), n);
    service.close(file.handle);
    return text;
  }

  // An open that succeeds against expectation is closed at once, so it leaves no handle behind in
  // the service.
  static ErrorNumber open_error(RealFileService& service, std::string_view dos_path) {
    return failure_of([&] { service.close(open_dos_path(service, dos_path).handle); });
  }

  fs::path root_;
};

TEST_F(Lens, FindsHostNamesByTheirDosForm) {
  write("readme.doc", "lower");
  write("NOTES.TXT", "upper");
  write("MiXeD.Txt", "mixed");
  write("manual.html", "html");
  write("Docs/Sub/deep.txt", "deep");
  RealFileService service(dir().string());
  EXPECT_EQ(contents(service, "C:\\README.DOC"), "lower");
  EXPECT_EQ(contents(service, "C:\\NOTES.TXT"), "upper");
  EXPECT_EQ(contents(service, "C:\\MIXED.TXT"), "mixed");
  // Not a valid 8.3 name: its alias reaches it, a cut of its name does not.
  EXPECT_EQ(contents(service, "C:\\MANUAL~1.HTM"), "html");
  EXPECT_EQ(open_error(service, "C:\\MANUAL.HTM"), 53);
  EXPECT_EQ(contents(service, "C:\\DOCS\\SUB\\DEEP.TXT"), "deep");
  EXPECT_EQ(contents(service, "C:/DOCS/SUB/DEEP.TXT"), "deep");
}

TEST_F(Lens, TheExactNameWinsThenTheFirstInByteOrder) {
  write("readme.doc", "lower");
  write("ReadMe.doc", "mixed");
  write("notes.txt", "lower");
  write("NOTES.TXT", "upper");
  // No file is called README.DOC exactly, so byte order has to choose there, while NOTES.TXT has
  // an exact match.
  RealFileService service(dir().string());
  EXPECT_EQ(contents(service, "C:\\README.DOC"), "mixed");  // 'R' sorts before 'r'
  EXPECT_EQ(contents(service, "C:\\NOTES.TXT"), "upper");
}

TEST_F(Lens, ThroughTheNameRules) {
  write("Docs/ReadMe.doc", "found\r\n");
  RealFileService service(dir().string());
  // InputFiles takes lower case and paths without a drive, and turns them into what the service
  // looks up.
  InputFiles files(service);
  files.open_for_reading(1, "docs\\readme.doc");
  EXPECT_EQ(files.read_line(1), "found");
  EXPECT_TRUE(files.at_end_of_file(1));
  files.close_all_files();
  // A name ending in a dot has no extension: "X." is the host file X.
  write("X", "no extension\r\n");
  write("Docs/Read", "read\r\n");
  files.open_for_reading(1, "x.");
  EXPECT_EQ(files.read_line(1), "no extension");
  files.close_all_files();
  files.open_for_reading(1, "DOCS.\\READ.");
  EXPECT_EQ(files.read_line(1), "read");
  files.close_all_files();
  // Host names that have no DOS form are reached by their short alias
  // alone: not by a cut of their own name, nor by the name itself.
  write(".hidden", "hidden\r\n");
  write("a+b.txt", "plus\r\n");
  write("archive.tar.gz", "archive\r\n");
  // ARCHIVE.TAR is a well-formed DOS name that matches nothing, hence 53. The next two names are
  // refused as names, hence 64, although host files are called exactly that.
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "ARCHIVE.TAR"); }), 53);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, ".hidden"); }), 64);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "a+b.txt"); }), 64);
  // How the aliases arise: "archive.tar.gz" keeps its last extension and the first six letters of
  // the rest, "a+b" has its plus sign replaced by an underscore, and ".hidden" loses its leading
  // dot. Each then gets ~1, as nothing else shares its stem.
  for (const auto& [alias, line] :
       {std::pair{"archiv~1.gz", "archive"}, std::pair{"A_B~1.TXT", "plus"},
        std::pair{"HIDDEN~1", "hidden"}}) {
    files.open_for_reading(1, alias);
    EXPECT_EQ(files.read_line(1), line) << alias;
    files.close_all_files();
  }
}

TEST_F(Lens, TheNameWrittenExactlyWinsBeforeAnyFolding) {
  // Each pair folds to one DOS path by the name rules; the host name equal
  // to what was written opens, and so does the alias of each.
  write("longname.html", "html\r\n");
  write("longname.htmx", "htmx\r\n");
  write("abcdefghijklmnop", "first\r\n");
  write("abcdefghijklmXYZ", "second\r\n");
  write("long-folder-name/longfilename", "deep\r\n");
  write("long-folder-name/LONGFILE.NAM", "own\r\n");
  RealFileService service(dir().string());
  InputFiles files(service);
  for (const auto& [name, line] : {
           std::pair{"longname.htmx", "htmx"},
           std::pair{"longname.html", "html"},
           std::pair{"LONGNA~1.HTM", "html"},
           std::pair{"longna~2.htm", "htmx"},
           std::pair{"abcdefghijklmnop", "first"},
           std::pair{"abcdefghijklmXYZ", "second"},
           std::pair{"ABCDEF~1", "second"},  // 'X' sorts before 'n'
           std::pair{"ABCDEF~2", "first"},
           std::pair{"long-folder-name\\longfilename", "deep"},
           std::pair{"LONG-F~1\\LONGFI~1", "deep"},
           std::pair{"long-folder-name/LONGFILE.NAM", "own"},
           std::pair{"LONG-F~1\\longfile.nam", "own"},
       }) {
    files.open_for_reading(1, name);
    EXPECT_EQ(files.read_line(1), line) << name;
    files.close_all_files();
  }
  // A name written otherwise than the host keeps it folds, and a long name
  // has no fold of its own to be found by.
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "LONGNAME.HTMX"); }), 53);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "ABCDEFGHIJKLMNOP"); }), 53);
  EXPECT_EQ(failure_of([&] { files.open_for_reading(1, "LONG-FOLDER-NAME\\X"); }), 76);
}

TEST_F(Lens, LongNamesAreReachedByTheirShortAliases) {
  // Listed in whatever order the directory keeps them, numbered in the byte
  // order of the names that share a stem; a directory on the way is
  // reached the same way, and a host name that looks like an alias keeps
  // it.
  write("installation-notes.txt", "notes");
  // Written second but numbered first: "installation-guide" sorts before "installation-notes", so
  // it becomes INSTAL~1.TXT.
  write("installation-guide.txt", "guide");
  write("release-notes.d/installer.readme", "readme");
  // This real name occupies number 1. Of the other two, "install-guide" comes before "installer"
  // because '-' sorts before 'e', so they get 2 and 3.
  write("release-notes.d/INSTAL~1.REA", "own");
  write("release-notes.d/install-guide.readme", "guide in a folder");
  write("Read Me First.txt", "first");
  RealFileService service(dir().string());
  EXPECT_EQ(contents(service, "C:\\INSTAL~1.TXT"), "guide");
  EXPECT_EQ(contents(service, "C:\\INSTAL~2.TXT"), "notes");
  EXPECT_EQ(contents(service, "C:\\RELEAS~1.D\\INSTAL~1.REA"), "own");
  EXPECT_EQ(contents(service, "C:\\RELEAS~1.D\\INSTAL~2.REA"), "guide in a folder");
  EXPECT_EQ(contents(service, "C:\\RELEAS~1.D\\INSTAL~3.REA"), "readme");
  // The spaces are dropped before the cut to six letters, which leaves README.
  EXPECT_EQ(contents(service, "C:\\README~1.TXT"), "first");
  // Only two names share the stem, so number 3 is a missing file (53); in the next check the
  // missing alias is a directory on the way (76).
  EXPECT_EQ(open_error(service, "C:\\INSTAL~3.TXT"), 53);
  EXPECT_EQ(open_error(service, "C:\\RELEAS~2.D\\INSTAL~1.REA"), 76);
}

TEST_F(Lens, RefusalsAndTheirNumbers) {
  write("docs/readme.doc", "x");
  RealFileService service(dir().string());
  // The place of the fault decides the number: a missing last name gives 53, a missing directory
  // before it 76.
  EXPECT_EQ(open_error(service, "C:\\MISSING.DOC"), 53);
  EXPECT_EQ(open_error(service, "C:\\NODIR\\README.DOC"), 76);
  EXPECT_EQ(open_error(service, "C:\\DOCS\\README.DOC\\X"), 76);  // a file on the way
  // A directory that exists but is opened as a file gives 75, with or without the closing
  // backslash, and so does the root.
  EXPECT_EQ(open_error(service, "C:\\DOCS"), 75);
  EXPECT_EQ(open_error(service, "C:\\DOCS\\"), 75);
  EXPECT_EQ(open_error(service, "C:\\"), 75);
  EXPECT_EQ(open_error(service, "C:\\NODIR\\"), 76);
  // The empty name between two backslashes counts as a directory that is not there.
  EXPECT_EQ(open_error(service, "C:\\DOCS\\\\README.DOC"), 76);
  EXPECT_EQ(open_error(service, "D:\\README.DOC"), 68);
  // The lens has a current directory for C alone; D yields nullopt, in line with the 68 above.
  EXPECT_EQ(lens_current_directory('C'), std::string());
  EXPECT_EQ(lens_current_directory('D'), std::nullopt);
}

TEST_F(Lens, AnUnreadableFileIsAnAccessError) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  write("secret.txt", "x");
  // The file still exists and is still listed, so the refusal comes from opening it and not from
  // the search.
  fs::permissions(dir() / "secret.txt", fs::perms::none);
  RealFileService service(dir().string());
  EXPECT_EQ(open_error(service, "C:\\SECRET.TXT"), 75);
}

TEST_F(Lens, ALockedFileIsAPermissionError) {
  write("busy.txt", "x");
  RealFileService service(dir().string());
  // Opened for writing too, since the write lock taken further down needs a writable descriptor.
  const int writer = ::open((dir() / "busy.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // A flock belongs to the open file description, so it conflicts with the service's own open
  // although both are in one process.
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  EXPECT_EQ(open_error(service, "C:\\BUSY.TXT"), 70);
  // Released first, so that the second refusal can only come from the record lock.
  flock(writer, LOCK_UN);

  // The empty braces zero the rest: start 0 and length 0 cover the whole file, and an
  // open-file-description lock requires l_pid to be 0.
  struct flock record {};
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  // An ordinary F_SETLK lock belongs to the process and would not conflict with the service in
  // this same process; the F_OFD_SETLK kind does.
  ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &record), 0);
  EXPECT_EQ(open_error(service, "C:\\BUSY.TXT"), 70);
  ::close(writer);
  // Closing the writer dropped its lock, so the same path opens again.
  EXPECT_EQ(contents(service, "C:\\BUSY.TXT"), "x");
}

TEST_F(Lens, LinksAreFollowedOnlyInsideTheCollection) {
  write("docs/readme.doc", "inside");
  fs::create_directory(dir() / "versions");
  std::ofstream(root_ / "outside.txt") << "outside";
  // Two links stay inside (latest.doc and versions/current), three lead out (a relative one, an
  // absolute one and a directory link), and one leads nowhere.
  fs::create_symlink("docs/readme.doc", dir() / "latest.doc");
  fs::create_symlink("../docs", dir() / "versions" / "current");
  fs::create_symlink("../outside.txt", dir() / "escape.txt");
  fs::create_symlink(root_ / "outside.txt", dir() / "absolute.txt");
  fs::create_symlink("..", dir() / "up");
  fs::create_symlink("nowhere", dir() / "dangling.txt");

  // An ignored link behaves like a missing name, so the number again depends on its place: 53 as
  // the last name, 76 on the way.
  RealFileService never(dir().string(), LinkPolicy::Never);
  EXPECT_EQ(open_error(never, "C:\\LATEST.DOC"), 53);
  EXPECT_EQ(open_error(never, "C:\\VERSIONS\\CURRENT\\README.DOC"), 76);
  EXPECT_EQ(open_error(never, "C:\\ESCAPE.TXT"), 53);
  EXPECT_EQ(contents(never, "C:\\DOCS\\README.DOC"), "inside");

  // Following links needs a kernel that can confine a lookup to a directory;
  // without one, links stay invisible as above.
  RealFileService following(dir().string());
  // The service may settle on a stricter policy than the default asks for, so the test looks at
  // the policy in force.
  if (following.link_policy() != LinkPolicy::FollowInside)
    GTEST_SKIP() << "this kernel cannot confine a lookup to the start directory";
  EXPECT_EQ(contents(following, "C:\\LATEST.DOC"), "inside");
  EXPECT_EQ(contents(following, "C:\\VERSIONS\\CURRENT\\README.DOC"), "inside");
  // A link that leads out is refused with 75 and so differs from a dangling one, which gives 53
  // like a missing file.
  EXPECT_EQ(open_error(following, "C:\\ESCAPE.TXT"), 75);
  EXPECT_EQ(open_error(following, "C:\\ABSOLUTE.TXT"), 75);
  EXPECT_EQ(open_error(following, "C:\\UP\\OUTSIDE.TXT"), 75);
  EXPECT_EQ(open_error(following, "C:\\DANGLING.TXT"), 53);
}

// A name written exactly is opened without a listing; what it meets must be
// what the listing would have found.
TEST_F(Lens, ANameWrittenExactlyFindsWhatTheListingWould) {
  write("docs/readme.doc", "inside");
  write("hidden.txt", "regular");
  std::ofstream(root_ / "outside.txt") << "outside";
  fs::create_directory(dir() / "FOLDER.DIR");
  fs::create_symlink("docs/readme.doc", dir() / "LATEST.DOC");
  fs::create_symlink("../outside.txt", dir() / "ESCAPE.TXT");
  fs::create_symlink("nowhere", dir() / "DANGLING.TXT");
  // The link and the regular file share one DOS form, and the link is the one that matches
  // exactly.
  fs::create_symlink("hidden.txt", dir() / "HIDDEN.TXT");

  RealFileService never(dir().string(), LinkPolicy::Never);
  EXPECT_EQ(open_error(never, "C:\\LATEST.DOC"), 53) << "a link not followed is not there";
  EXPECT_EQ(contents(never, "C:\\HIDDEN.TXT"), "regular") << "so the other match is found";
  EXPECT_EQ(open_error(never, "C:\\FOLDER.DIR"), 75);

  RealFileService following(dir().string());
  if (following.link_policy() != LinkPolicy::FollowInside)
    GTEST_SKIP() << "this kernel cannot confine a lookup to the start directory";
  EXPECT_EQ(contents(following, "C:\\LATEST.DOC"), "inside");
  // Here the exact match is the link itself, which leads to the same contents.
  EXPECT_EQ(contents(following, "C:\\HIDDEN.TXT"), "regular");
  EXPECT_EQ(open_error(following, "C:\\ESCAPE.TXT"), 75);
  EXPECT_EQ(open_error(following, "C:\\DANGLING.TXT"), 53);
  EXPECT_EQ(open_error(following, "C:\\FOLDER.DIR"), 75);
  // When the exact name is absent, the numbers are the same as after a listing: 53 for the file,
  // 76 for the directory.
  EXPECT_EQ(open_error(following, "C:\\NOTHERE.TXT"), 53);
  EXPECT_EQ(open_error(following, "C:\\NOWHERE\\NOTHERE.TXT"), 76);
}

// What a hook throws to end the program in the middle of a read.
struct Ended {};

TEST_F(Lens, AFifoIsACharacterDeviceThatNeverHangs) {
  ASSERT_EQ(mkfifo((dir() / "pipe.txt").c_str(), 0600), 0);
  RealFileService service(dir().string());
  // asked counts from 1, so an end_after of -1 never matches and the first hook lets the reads go
  // on.
  int asked = 0, waits = 0, end_after = -1;
  service.set_read_hooks({[&] {
                            if (++asked == end_after) throw Ended{};
                          },
                          [&] { ++waits; }});

  // No writer: the open does not wait, and the data has ended.
  OpenedFile file = open_dos_path(service, "C:\\PIPE.TXT");
  EXPECT_TRUE(file.char_device);
  std::uint8_t byte = 0;
  EXPECT_EQ(service.read(file.handle, {&byte, 1}), 0u);
  service.close(file.handle);

  file = open_dos_path(service, "C:\\PIPE.TXT");
  // A non-blocking open for writing fails with ENXIO while a FIFO has no reader, so the service
  // must have opened it first.
  const int writer = ::open((dir() / "pipe.txt").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "a\x1a", 2), 2);
  EXPECT_EQ(service.read(file.handle, {&byte, 1}), 1u);
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(service.read(file.handle, {&byte, 1}), 1u);
  // Ctrl-Z arrives as an ordinary byte 26; the service does not take it for the end of the data.
  EXPECT_EQ(byte, 26);
  EXPECT_EQ(waits, 0);
  // A silent writer: the read says it is about to wait, once, then keeps
  // asking whether to go on while it waits, and stops when told to.
  end_after = asked + 4;
  EXPECT_THROW(service.read(file.handle, {&byte, 1}), Ended);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(asked, end_after);
  ::close(writer);
  // With the writer gone the read ends with 0 and does not wait. The hook stays quiet, as asked
  // has passed end_after.
  EXPECT_EQ(service.read(file.handle, {&byte, 1}), 0u);
  service.close(file.handle);
}

TEST_F(Lens, EveryReadAsksWhetherToGoOn) {
  write("data.txt", std::string(3000, 'x'));
  RealFileService service(dir().string());
  int asked = 0;
  bool end = false;
  service.set_read_hooks({[&] {
                            ++asked;
                            if (end) throw Ended{};
                          },
                          {}});
  const OpenedFile file = open_dos_path(service, "C:\\DATA.TXT");
  std::uint8_t buffer[512];
  // Three reads take 1536 of the 3000 bytes.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(service.read(file.handle, buffer), 512u);
  EXPECT_EQ(asked, 3);  // also where the data was at hand already
  end = true;
  // The question comes before any byte is handed over, so throwing here loses no data.
  EXPECT_THROW(service.read(file.handle, buffer), Ended);
  end = false;
  // Nothing was taken by the read that was stopped.
  std::size_t rest = 0;
  while (const std::size_t n = service.read(file.handle, buffer)) rest += n;
  // The 1464 bytes left come as 512, 512 and 440, and then a 0 ends the loop.
  EXPECT_EQ(rest, 3000u - 3 * 512);
  service.close(file.handle);
}

TEST_F(Lens, LargeFilesReadTheSameThroughTheirBlocks) {
  // Several blocks and a piece, lines that cross block boundaries, and a
  // Ctrl-Z far in: the bytes come back exactly, in any size of piece.
  std::string data;
  // The run of dots grows from 0 to 96 and starts again, so line ends fall at ever different
  // offsets.
  for (int i = 0; data.size() < 300000; ++i)
    data +=
        "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.') + "\r\n";
  data[200000] = '\x1a';
  write("big.txt", data);
  RealFileService service(dir().string());
  EXPECT_EQ(contents(service, "C:\\BIG.TXT"), data);

  const OpenedFile file = open_dos_path(service, "C:\\BIG.TXT");
  std::string pieces;
  std::vector<std::uint8_t> buffer(100000);
  // The sizes run 1, 4, 13, 40, 121 and so on. The remainder is at most 99990, so a size never
  // exceeds 99991 and fits the buffer; the added 1 keeps it from being 0, which would look like
  // the end of the file.
  for (std::size_t size = 1;; size = size * 3 % 99991 + 1) {
    const std::size_t n = service.read(file.handle, {buffer.data(), size});
    EXPECT_LE(n, size);
    if (n == 0) break;
    pieces.append(reinterpret_cast<const char*>(buffer.data()), n);
  }
  service.close(file.handle);
  EXPECT_EQ(pieces, data);
}

TEST_F(Lens, LookingAheadThroughTheBlockTakesNothing) {
  std::string data;
  for (int i = 0; data.size() < 200000; ++i) data += std::to_string(i * 7919 % 1000) + ",";
  write("big.txt", data);
  write("small.txt", "small");
  ASSERT_EQ(mkfifo((dir() / "pipe.txt").c_str(), 0600), 0);
  RealFileService service(dir().string());
  std::vector<std::uint8_t> buffer(100000);
  const auto peek = [&](int handle, std::size_t size) {
    const std::size_t n = service.peek(handle, {buffer.data(), size});
    return std::string(reinterpret_cast<const char*>(buffer.data()), n);
  };
  const auto read = [&](int handle, std::size_t size) {
    std::string text;
    while (text.size() < size) {
      const std::size_t n =
          service.read(handle, {buffer.data(), std::min<std::size_t>(512, size - text.size())});
      if (n == 0) break;
      text.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    return text;
  };

  // As far as a block holds, and the few bytes more that let a character
  // cut by a look ahead of 64 KiB be seen whole, from wherever the reads
  // have got to.
  const OpenedFile big = open_dos_path(service, "C:\\BIG.TXT");
  EXPECT_EQ(peek(big.handle, 65536), data.substr(0, 65536));
  EXPECT_EQ(read(big.handle, 1000), data.substr(0, 1000));
  EXPECT_EQ(peek(big.handle, 100000), data.substr(1000, utf8_look_ahead));
  EXPECT_EQ(read(big.handle, data.size()), data.substr(1000));
  EXPECT_EQ(peek(big.handle, 10), "");
  service.close(big.handle);

  const OpenedFile small = open_dos_path(service, "C:\\SMALL.TXT");
  EXPECT_EQ(peek(small.handle, 65536), "small");
  EXPECT_EQ(read(small.handle, 100), "small");
  EXPECT_EQ(read(small.handle, 100), "");
  service.close(small.handle);

  // A FIFO's bytes cannot be looked at without taking them.
  const OpenedFile pipe = open_dos_path(service, "C:\\PIPE.TXT");
  const int writer = ::open((dir() / "pipe.txt").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "a", 1), 1);
  EXPECT_EQ(peek(pipe.handle, 10), "");
  EXPECT_EQ(read(pipe.handle, 1), "a");
  ::close(writer);
  service.close(pipe.handle);
}

TEST_F(Lens, ARefusedReadIsADeviceError) {
  // Reading a process's memory at address 0 is refused with EIO.
  RealFileService service("/proc/self");
  // The lookup finds the host name "mem" and the open succeeds; only the read fails.
  const OpenedFile file = open_dos_path(service, "C:\\MEM");
  std::uint8_t buffer[16];
  EXPECT_EQ(failure_of([&] { service.read(file.handle, buffer); }), 57);
  service.close(file.handle);
}

TEST(HostErrors, ErrnoToErrorNumber) {
  struct Case {
    int error;
    ErrorNumber file_itself;
    ErrorNumber on_the_way;
  };
  // The second column is for a failure on a directory before the file. Only ENOENT tells the two
  // apart: 53 for the file, 76 on the way.
  const Case open_cases[] = {
      {ENOENT, 53, 76}, {ENOTDIR, 76, 76},   {EACCES, 75, 75},      {EPERM, 75, 75},
      {EISDIR, 75, 75}, {ELOOP, 75, 75},     {EXDEV, 75, 75},       {EAGAIN, 70, 70},
      {EBUSY, 70, 70},  {ETXTBSY, 70, 70},   {EMFILE, 53, 53},      {ENFILE, 53, 53},
      {ENOMEM, 7, 7},   {ENOMEDIUM, 71, 71}, {EMEDIUMTYPE, 72, 72}, {ENXIO, 68, 68},
      {ENODEV, 68, 68}, {EROFS, 70, 70},     {EIO, 57, 57},         {EINVAL, 57, 57},
  };
  for (const Case& c : open_cases) {
    EXPECT_EQ(open_error_number(c.error, true), c.file_itself) << c.error;
    EXPECT_EQ(open_error_number(c.error, false), c.on_the_way) << c.error;
  }

  struct ReadCase {
    int error;
    ErrorNumber disk;
    ErrorNumber device;
  };
  // On a device, the access and busy errors (EACCES, EPERM, EAGAIN, EBUSY) become 57, where a disk
  // file gives 75 or 70. EROFS stays 70 for both.
  const ReadCase read_cases[] = {
      {EIO, 57, 57},   {ENOMEDIUM, 71, 71}, {EMEDIUMTYPE, 72, 72}, {ENXIO, 68, 68},
      {EROFS, 70, 70}, {EACCES, 75, 57},    {EPERM, 75, 57},       {EAGAIN, 70, 57},
      {EBUSY, 70, 57}, {EINVAL, 57, 57},
  };
  for (const ReadCase& c : read_cases) {
    EXPECT_EQ(read_error_number(c.error, false), c.disk) << c.error;
    EXPECT_EQ(read_error_number(c.error, true), c.device) << c.error;
  }
}

}  // namespace
}  // namespace loramenu::host
