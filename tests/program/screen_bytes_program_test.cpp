// What the sample collection's screens cost in bytes: the first frame, a
// Down at the menu and the pages of the manual, each held to what the
// renderer reaches today, near the least any drawing of the same cells can
// take. A frame that grows means a trick was lost.
#include <gtest/gtest.h>

#include <vector>

#include "host/real_file_service.hpp"
#include "support/fake_host.hpp"

namespace loramenu {
namespace {

using testing::FakeHost;
using testing::run_program;

struct Frame {
  const char* what;
  std::size_t at_most;
};

TEST(ScreenBytes, TheSampleScreensStayNearTheirFloor) {
  FakeHost fake;
  std::vector<std::size_t> sizes;
  std::size_t seen = 0;
  auto mark = [&] {
    sizes.push_back(fake.terminal.bytes.size() - seen);
    seen = fake.terminal.bytes.size();
  };
  fake.then(mark).down().then(mark).down().then(mark).up().up().then(mark);
  fake.enter().then(mark);
  for (int page = 0; page < 3; ++page) fake.press(character_key('C')).then(mark);
  host::RealFileService collection(LORAMENU_SOURCE_DIR "/examples/collection");
  Program program(
      Host{fake.terminal, fake.keyboard, collection, fake.system, fake.system, fake.system});
  run_program(program);

  const Frame frames[] = {
      {"the first frame", 946},
      // The first Down moves from where the frame ended, the next from the
      // last name drawn: up a row, CR, and the blank before the name
      // written again in place of a move.
      {"the first Down", 52},
      {"the next Down", 34},
      {"two Ups", 80},
      {"the manual's first page", 1252},
      {"its second page", 551},
      {"its third page", 554},
      {"its fourth page", 463},
  };
  ASSERT_EQ(sizes.size(), std::size(frames));
  for (std::size_t i = 0; i < sizes.size(); ++i)
    EXPECT_LE(sizes[i], frames[i].at_most) << frames[i].what;
  EXPECT_TRUE(fake.terminal.shown.violations().empty()) << fake.terminal.shown.violations().front();
}

}  // namespace
}  // namespace loramenu
