/*
 * Checks the bulletin command from its arguments to the bytes it hands over for writing. The
 * whole-command tests put a ledger in the fake board, run the command and look at the bytes the
 * fake host was given for a path, or at the status and error text when writing is refused. Two
 * tests skip the board and call the name cutting and the choice of form directly. The ending of
 * the output path decides between the plain and the ANSI form, so the paths used here are part of
 * what is tested.
 */
#include "ledger/bulletin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ledger/ledger_test_run.h"

namespace tolvy::testing {
namespace {

std::string fixture(const std::string& name) {
  // Binary mode keeps CR LF as two bytes where a text mode would fold them; the comparison with
  // the written bulletin is byte for byte.
  std::ifstream file(std::string(TOLVY_SOURCE_DIR) + "/tests/fixtures/bulletin/" + name,
                     std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The bulletin's lines, each without its CR LF; every line must have one.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));  // only the last reset may stand here
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Columns a line takes on the screen: its bytes less the colour sequences.
std::size_t columnsOf(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      // Jumps to the m that ends the sequence, and the loop's own step then passes it: ESC [1mAnn
      // takes 3 columns.
      i = line.find('m', i);
      continue;
    }
    ++columns;
  }
  return columns;
}

TEST(LedgerBulletin, WritesBothFormsOfTheFixtureLedger) {
  // The name does double duty: its ending picks the form, and it names the fixture the result must
  // equal.
  for (const char* name : {"top.txt", "TOP.ANS"}) {
    SCOPED_TRACE(name);
    LedgerBoard board;
    board.fake.files.files[kLedgerPath] = fixture("tolvy.dat");
    const LedgerRun run =
        board.run({"bulletin", "--exclude", "sysop", "/bbs/" + std::string(name)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(board.system.written.at("/bbs/" + std::string(name)), fixture(name));
  }
}

TEST(LedgerBulletin, KeepsEveryLineWithinSeventyNineColumnsAndSevenBitsWherePlain) {
  LedgerBoard board;
  // A name of 100 letters with long exponent figures presses on the width; the second name starts
  // with a clear-screen sequence and two bytes above 0x7F.
  board.fake.files.files[kLedgerPath] =
      std::string(100, 'N') + " -1.234568E+07 -1.234568E+07  1.234568E+07  1.234568E+07\r\n" +
      "\x1b[2J\x9a\x81  .5  2  3  6\r\n";
  const LedgerRun run = board.run(
      {"bulletin", "--title", std::string(120, 'T'), "/bbs/a.txt", "/bbs/a.ans", "/bbs/a.asc"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& [path, bytes] : board.system.written) {
    SCOPED_TRACE(path);
    for (const std::string& line : linesOf(bytes)) {
      EXPECT_LE(columnsOf(line), 79U) << line;
      if (path.ends_with(".ans")) continue;
      for (const char byte : line) {
        EXPECT_TRUE(byte >= ' ' && byte <= '~') << line;
      }
    }
    // A name can send no sequence of its own.
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
  }
  // Without this count a run that wrote nothing would pass, since the loop above would have
  // nothing to look at.
  EXPECT_EQ(board.system.written.size(), 3U);
}

TEST(LedgerBulletin, CutsLongNamesToTheirColumn) {
  struct Case {
    std::string name;
    std::size_t width;
    ledger::BulletinForm form;
    std::string shown;
  };
  using ledger::BulletinForm;
  // A name of exactly the width stays whole, and one byte more is cut. The ANSI form keeps 0x94
  // but shows ESC as a question mark; the plain form replaces 0x94 and 0x7F alike.
  const std::vector<Case> cases = {
      {"Ann", 20, BulletinForm::plain, "Ann"},
      {std::string(20, 'x'), 20, BulletinForm::plain, std::string(20, 'x')},
      {std::string(21, 'x'), 20, BulletinForm::plain, std::string(20, 'x')},
      {"Sysop of the Very Long Board", 10, BulletinForm::ansi, "Sysop of t"},
      {"J\x94rg\x1b", 10, BulletinForm::ansi, "J\x94rg?"},
      {"J\x94rg\x7f", 10, BulletinForm::plain, "J?rg?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ledger::shownName(c.name, c.width, c.form), c.shown);
  }
}

TEST(LedgerBulletin, IsAnsiForANameEndingInAnsAnyCase) {
  using ledger::BulletinForm;
  for (const auto& [path, form] : std::vector<std::pair<std::string, BulletinForm>>{
           {"top.ans", BulletinForm::ansi},
           {"C:\\SBBS\\TEXT\\TOP.ANS", BulletinForm::ansi},
           {"/bbs/top.AnS", BulletinForm::ansi},
           {"top.asc", BulletinForm::plain},
           {"top.ans.txt", BulletinForm::plain},
           {"ans", BulletinForm::plain},
       }) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ledger::bulletinFormOf(path), form);
  }
}

TEST(LedgerBulletin, SaysWhenOneCannotBeWritten) {
  LedgerBoard board;
  board.fake.files.files[kLedgerPath] = "Ann  .5  2  3  6\r\n";
  // The fake then stores nothing and returns this error, which must come out as status 2 with the
  // path named.
  board.system.writeError = host::DosError::accessDenied;
  const LedgerRun run = board.run({"bulletin", "/bbs/top.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("/bbs/top.txt"), std::string::npos);
}

}  // namespace
}  // namespace tolvy::testing
