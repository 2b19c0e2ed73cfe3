/*
 * Checks how a typed file name becomes a full upper-case path, or is refused with a run-time
 * error. A table of names runs against a fake file store whose current directory is set row by
 * row; separate tests cover device names, which are flagged instead of being treated as files, and
 * the place a refusal carries.
 */
#include "runtime/files/file_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/fake_files.h"
#include "tests/support/run_error_assert.h"

namespace tolvy {
namespace {

// Handed to every call as the failing statement's place; the last test checks that a refusal
// brings it back.
constexpr FailurePlace kAt{0x0004, 0x0010};

std::string repeated(std::string_view part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// The current directory is written without drive or leading backslash, and an empty one is the
// root. A row with a refusal is never compared with its path.
struct NameCase {
  std::string currentDirectory;
  std::string name;
  std::string path;  // empty when the name is refused
  std::optional<ErrorNumber> refusal = std::nullopt;
};

// 3 + 13 * 9 + 9 = 129 characters.
const std::string kLongestName = "\\" + repeated("AAAAAAAA\\", 13) + "ABCDE.XYZ";
// One character more in the last name: with "C:" in front it makes 130, just past the limit.
const std::string kOneTooLong = "\\" + repeated("AAAAAAAA\\", 13) + "ABCDEF.XYZ";

// A part without a point spills its ninth and later characters into the extension, which is cut to
// three: "averylongname" becomes AVERYLON.GNA. With a point typed, a long extension is cut but
// more than eight characters before the point are refused. Directories follow the same rule.
// Separators stay as typed, and ".." may not climb above the root.
TEST(FullPath, BuildsOrRefusesEachName) {
  // The length limit counts the finished path. Current directory AAAAAAAA with twelve more such
  // parts and ABCDE.XYZ gives 3 + 9 + 12 * 9 + 9 = 129 and passes. The 125-character directory
  // with the name "x" gives 3 + 125 + 1 + 1 = 130 and is refused.
  const NameCase cases[] = {
      // the drive, the current directory and upper-casing
      {"BBS", "tolvy.dat", "C:\\BBS\\TOLVY.DAT"},
      {"", "tolvy.dat", "C:\\TOLVY.DAT"},
      {"BBS", "TOLVY.DAT", "C:\\BBS\\TOLVY.DAT"},
      {"BBS", "Door.SYS", "C:\\BBS\\DOOR.SYS"},
      {"BBS", "c:tolvy.dat", "C:\\BBS\\TOLVY.DAT"},
      {"BBS", "\\door.sys", "C:\\DOOR.SYS"},
      {"BBS", "c:\\node1\\door.sys", "C:\\NODE1\\DOOR.SYS"},
      {"BBS", "/home/sysop/bbs/node1/door.sys", "C:/HOME/SYSOP/BBS/NODE1/DOOR.SYS"},
      {"BBS", "c:", "C:\\BBS\\"},
      {"HOME\\SYSOP\\BBS", "node1\\door.sys", "C:\\HOME\\SYSOP\\BBS\\NODE1\\DOOR.SYS"},
      // the current directory is taken as it is, not by the name rules
      {"SRV\\BBS.NODE.1", "door.sys", "C:\\SRV\\BBS.NODE.1\\DOOR.SYS"},
      {"WHAT?", "door.sys", "C:\\WHAT?\\DOOR.SYS"},
      // other drives: only a name that needs no current directory gets a path
      {"BBS", "d:x", "", ErrorNumber::deviceUnavailable},
      {"BBS", "d:", "", ErrorNumber::deviceUnavailable},
      {"BBS", "d:\\x", "D:\\X"},
      // eight and three
      {"", "c:longname.text", "C:\\LONGNAME.TEX"},
      {"", "c:averylongname", "C:\\AVERYLON.GNA"},
      {"", "c:averylongname.txt", "", ErrorNumber::badFileName},
      {"", "abcdefgh.ijklmn", "C:\\ABCDEFGH.IJK"},
      {"", "abcdefghi", "C:\\ABCDEFGH.I"},
      {"", "synchronet\\sbbs", "C:\\SYNCHRON.ET\\SBBS"},
      {"", "a.b.c", "", ErrorNumber::badFileName},
      {"", "abcdefghij.k", "", ErrorNumber::badFileName},
      {"", "abc.", "C:\\ABC."},
      // "." and ".."
      {"BBS", ".\\door.sys", "C:\\BBS\\DOOR.SYS"},
      {"BBS", "..\\door.sys", "C:\\DOOR.SYS"},
      {"SRV\\BBS.NODE.1", "..\\door.sys", "C:\\SRV\\DOOR.SYS"},
      {"BBS", "node1\\..\\node2\\door.sys", "C:\\BBS\\NODE2\\DOOR.SYS"},
      {"BBS", "node1/./door.sys", "C:\\BBS\\NODE1/DOOR.SYS"},
      {"BBS", "node1\\..", "C:\\BBS\\"},
      {"BBS", "..\\..\\door.sys", "", ErrorNumber::badFileName},
      {"", "\\..", "", ErrorNumber::badFileName},
      {"BBS", "...\\door.sys", "", ErrorNumber::badFileName},
      {"BBS", ".profile", "", ErrorNumber::badFileName},
      {"BBS", "..x", "", ErrorNumber::badFileName},
      // forbidden characters; a blank and bytes from 80h on pass as they are
      {"", "a+b", "", ErrorNumber::badFileName},
      {"", "a,b", "", ErrorNumber::badFileName},
      {"", "a;b", "", ErrorNumber::badFileName},
      {"", "a<b", "", ErrorNumber::badFileName},
      {"", "a=b", "", ErrorNumber::badFileName},
      {"", "a>b", "", ErrorNumber::badFileName},
      {"", "a[b", "", ErrorNumber::badFileName},
      {"", "a]b", "", ErrorNumber::badFileName},
      {"", "a|b", "", ErrorNumber::badFileName},
      {"", "a\"b", "", ErrorNumber::badFileName},
      {"", "c:a:b", "", ErrorNumber::badFileName},
      {"",
       std::string("a\x1F"
                   "b"),
       "", ErrorNumber::badFileName},
      {"", "abc.de+", "", ErrorNumber::badFileName},
      {"", "my file", "C:\\MY FILE"},
      {"", "\xE9t\xE9.txt", "C:\\\xE9T\xE9.TXT"},
      // wildcards
      {"", "*", "", ErrorNumber::badFileName},
      {"", "?", "", ErrorNumber::badFileName},
      {"", "tolvy.*", "", ErrorNumber::badFileName},
      {"", "do?r.sys", "", ErrorNumber::badFileName},
      // the whole path, current directory included, holds at most 129 characters
      {"", kLongestName, "C:" + kLongestName},
      {"", kOneTooLong, "", ErrorNumber::badFileName},
      {"AAAAAAAA", repeated("AAAAAAAA\\", 12) + "ABCDE.XYZ", "C:" + kLongestName},
      {"AAAAAAAA", repeated("AAAAAAAA\\", 12) + "ABCDEF.XYZ", "", ErrorNumber::badFileName},
      {repeated("AAAAAAAA\\", 13) + "AAAAAAAA", "x", "", ErrorNumber::badFileName},
      // the empty name and devices
      {"", "", "", ErrorNumber::badFileNameOrNumber},
      {"", "com1", "C:\\COM1"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\" in \\" + c.currentDirectory);
    // A fresh fake for each row keeps one row's current directory from reaching the next.
    testing::FakeFiles fake;
    fake.currentDirectoryPath = c.currentDirectory;
    if (c.refusal) {
      EXPECT_RUN_ERROR(fullPath(fake, c.name, kAt), *c.refusal);
    } else {
      const FullPath built = fullPath(fake, c.name, kAt);
      EXPECT_EQ(built.path, c.path);
      // This holds for "com1" too: without its colon it is an ordinary file name in the current
      // directory.
      EXPECT_FALSE(built.device);
    }
  }
}

// A device is known by its name and colon at the very start, in any case, and text may follow, as
// in "Lpt3:x". A drive in front spoils the match, so "c:COM1:" is refused, and so are "COM3:",
// "CON:" and "NUL:".
TEST(FullPath, TellsDeviceNamesApart) {
  struct Case {
    std::string_view name;
    bool device;
  } cases[] = {
      {"COM1:", true}, {"com2:", true}, {"Lpt3:x", true},   {"KYBD:", true}, {"scrn:", true},
      {"cons:", true}, {"pipe:", true}, {"LPT1:", true},    {"LPT2:", true}, {"COM3:", false},
      {"CON:", false}, {"NUL:", false}, {"c:COM1:", false},
  };
  testing::FakeFiles fake;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.device) {
      EXPECT_TRUE(fullPath(fake, c.name, kAt).device);
    } else {
      // The colon of a name that is not a device is a forbidden character.
      EXPECT_RUN_ERROR(fullPath(fake, c.name, kAt), ErrorNumber::badFileName);
    }
  }
}

TEST(FullPath, RefusesWithTheFailingStatementsPlace) {
  testing::FakeFiles fake;
  try {
    // The wildcards make this name fail, so the call has to leave by the exception; returning
    // normally would reach the FAIL below.
    fullPath(fake, "*.*", kAt);
    FAIL() << "no refusal";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.place(), kAt);
  }
}

}  // namespace
}  // namespace tolvy
