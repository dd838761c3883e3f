/*
 * Checks which message set the error panel picks for an error number and location code: a table
 * compares first lines over many pairs, then two sets are compared whole.
 */
#include "actions/error_panel.hpp"

#include <gtest/gtest.h>

namespace loramenu {
namespace {

TEST(ErrorPanel, MessageSetByLocationFirstThenNumber) {
  // Number 7 gives the COMMAND.COM text at 4030 but "System problem..." at 5050, and 5 gives the
  // assistance text at 5110, so location 4030 has to be decided before the number.
  struct Case {
    ErrorNumber number;
    LocationCode location;
    std::string_view first_line;
  } cases[] = {
      {7, 4030, "File problem...COMMAND.COM must be"},
      {5, 4030, "File problem...COMMAND.COM must be"},
      {7, 5050, "System problem..."},
      {53, 5050, "File problem...check files on"},
      {76, 5050, "File problem...check files on"},
      {75, 5120, "File problem...check files on"},
      {64, 5050, "File problem...check files on"},
      {55, 5050, "File problem...check files on"},
      {71, 5110, "Disk drive problem...check disk"},
      {24, 5120, "Disk drive problem...check disk"},
      {57, 5120, "Disk drive problem...check disk"},
      {68, 5050, "Disk drive problem...check disk"},
      {70, 5050, "Disk drive problem...check disk"},
      {52, 5050, "CALL VANTOLA FOR ASSISTANCE"},
      {62, 6090, "CALL VANTOLA FOR ASSISTANCE"},
      {5, 5110, "CALL VANTOLA FOR ASSISTANCE"},
      {14, 5120, "CALL VANTOLA FOR ASSISTANCE"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_set(c.number, c.location)[0], c.first_line) << c.number << " " << c.location;
  // The table looks at element 0 alone; these comparisons also pin the later lines, empty ones
  // included.
  EXPECT_EQ(message_set(52, 5050), (MessageSet{"CALL VANTOLA FOR ASSISTANCE", "", "", ""}));
  EXPECT_EQ(message_set(7, 5050),
            (MessageSet{"System problem...", "", "Restarting LORAMENU.", ""}));
}

}  // namespace
}  // namespace loramenu
