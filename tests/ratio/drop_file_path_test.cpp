/*
 * Checks how the raw command tail becomes the drop file's path: leading blanks go, ASCII letters
 * turn upper case, a carriage return or NUL ends it, and an empty rest gives Door.SYS.
 */
#include <gtest/gtest.h>

#include "ratio/drop_file.h"

namespace tolvy::ratio {
namespace {

// Only leading blanks are dropped; a leading tab stays.
TEST(DropFilePath, TakesThePathFromTheCommandTail) {
  struct Case {
    std::string_view tail;
    std::string_view path;
  } cases[] = {
      {"", "Door.SYS"},
      {"   ", "Door.SYS"},
      {" c:\\bbs\\door.sys", "C:\\BBS\\DOOR.SYS"},
      {"/bbs/node1/door.sys", "/BBS/NODE1/DOOR.SYS"},
      {"door.sys  ", "DOOR.SYS  "},
      {"door.sys second", "DOOR.SYS SECOND"},
      {"\tdoor.sys", "\tDOOR.SYS"},
      {"door.sys\rrest", "DOOR.SYS"},
      {std::string_view("door\0.sys", 9), "DOOR"},
      {"\r", "Door.SYS"},
      {"jos\x82.sys", "JOS\x82.SYS"},
  };
  for (const Case& c : cases) EXPECT_EQ(dropFilePath(c.tail), c.path) << '"' << c.tail << '"';
}

}  // namespace
}  // namespace tolvy::ratio
