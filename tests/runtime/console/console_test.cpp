/*
 * Exercises the console's two output routes, the screen and redirected standard output, on a fake
 * terminal. On the screen route printed text goes into cells that are mirrored to the display in
 * one flush an item, within a text window that leaves out the bottom row. On the redirected route
 * the same calls send bytes, and a column count takes the place of the cursor. Text written
 * through DOS follows simpler teletype rules over the whole screen. The last test runs a failing
 * program in the frame, where both kinds of output meet.
 */
#include "runtime/console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "runtime/console/teletype.h"
#include "runtime/run_frame.h"
#include "tests/support/fake_host.h"

namespace tolvy {
namespace {

std::string trimmed(std::string text) {
  // For text of blanks alone the search returns npos, and adding 1 wraps it to 0, so the whole
  // string is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string repeated(std::size_t count, char byte) {
  return std::string(count, byte);
}

class ConsoleTest : public ::testing::Test {
 protected:
  // Sets up the console and clears the screen, then drops the record of that, so a test sees only
  // its own display calls and writes. Table tests call it again to begin each case afresh.
  void start(host::TextSize size = {80, 25}, bool outputIsConsole = true) {
    fake.size = size;
    fake.outputIsConsole = outputIsConsole;
    startConsole(console);
    detectRedirection(console);
    clearScreen(console);
    fake.clearRecord();
  }
  // Sets the position directly, without output. Column width + 1, such as 81, is a valid value:
  // the row is full and the wrap to the next one is still pending.
  void placeAt(int row, int column) {
    console.state.row = static_cast<std::uint8_t>(row);
    console.state.column = static_cast<std::uint8_t>(column);
  }
  std::string row(int number) const { return trimmed(console.screen.rowText(number)); }
  // Widens the bytes to int, so that a failed comparison prints numbers and not characters.
  std::pair<int, int> position() const { return {console.state.row, console.state.column}; }
  // The terminal shows exactly what the cells hold.
  void expectMirrorMatchesScreen() {
    for (int r = 1; r <= console.screen.height; ++r) {
      EXPECT_EQ(fake.shownRow(r), console.screen.rowText(r)) << "row " << r;
    }
  }

  testing::FakeTerminal fake;
  Console console{fake};
};

struct Item {
  std::string text;
  PrintEnd end;
};

struct PrintCase {
  const char* name;
  int width;
  std::vector<Item> items;
  std::vector<std::string> rows;  // from row 1, trailing blanks dropped; the next row is blank
  std::pair<int, int> position;
};

// An item that does not fit in the rest of the row starts a new one: after "abc", 77 bytes fill
// the row exactly and 78 move down. An item too long for a whole row starts at column 1 and wraps.
// A comma goes to the next zone of 14 columns if all of it fits: at width 80 the last begins at 57
// and ends at 70, while one from 71 would need column 84, so the line ends instead.
TEST_F(ConsoleTest, PlacesEachPrintedItem) {
  using enum PrintEnd;
  const std::string x80 = repeated(80, 'x');
  const PrintCase cases[] = {
      {"empty item and line end give an empty line", 80, {{"", lineEnd}}, {""}, {2, 1}},
      {"empty item prints nothing", 80, {{"", semicolon}}, {}, {1, 1}},
      {"long item at column 1 wraps",
       80,
       {{repeated(100, 'x'), lineEnd}},
       {x80, repeated(20, 'x')},
       {3, 1}},
      {"item longer than the rest starts a new row",
       80,
       {{"abc", semicolon}, {repeated(78, 'y'), semicolon}},
       {"abc", repeated(78, 'y')},
       {2, 79}},
      {"item exactly the rest stays on the row",
       80,
       {{"abc", semicolon}, {repeated(77, 'y'), semicolon}},
       {"abc" + repeated(77, 'y')},
       {1, 81}},
      {"text of exactly the width and line end take one row",
       80,
       {{x80, lineEnd}, {"next", lineEnd}},
       {x80, "next"},
       {3, 1}},
      {"item after the deferred wrap goes to the next row",
       80,
       {{x80, semicolon}, {"z", semicolon}},
       {x80, "z"},
       {2, 2}},
      {"comma after c = 5 goes to column 15",
       80,
       {{"hello", comma}, {"x", semicolon}},
       {"hello" + repeated(9, ' ') + "x"},
       {1, 16}},
      {"comma after c = 14 goes to column 29",
       80,
       {{repeated(14, 'a'), comma}, {"x", semicolon}},
       {repeated(14, 'a') + repeated(14, ' ') + "x"},
       {1, 30}},
      {"comma at column 1 goes to column 15", 80, {{"", comma}}, {}, {1, 15}},
      {"comma reaches the last full zone",
       80,
       {{repeated(50, 'a'), comma}},
       {repeated(50, 'a')},
       {1, 57}},
      {"comma with no full zone left ends the line",
       80,
       {{repeated(56, 'a'), comma}},
       {repeated(56, 'a')},
       {2, 1}},
      {"numbers with comma then line end",
       80,
       {{" 2.5 ", comma}, {" .4 ", lineEnd}},
       {" 2.5 " + repeated(9, ' ') + " .4"},
       {2, 1}},
      {"forty columns: a comma after c = 14 ends the line",
       40,
       {{repeated(14, 'a'), comma}},
       {repeated(14, 'a')},
       {2, 1}},
      {"forty columns: a long item wraps at 40",
       40,
       {{repeated(45, 'b'), lineEnd}},
       {repeated(40, 'b'), "bbbbb"},
       {3, 1}},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    start({c.width, 25});
    for (const Item& item : c.items) printText(console, item.text, item.end);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(row(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
    }
    // The row after the expected ones must be blank, which catches text that spilled over.
    EXPECT_EQ(row(static_cast<int>(c.rows.size()) + 1), "");
    EXPECT_EQ(position(), c.position);
    expectMirrorMatchesScreen();
  }
}

TEST_F(ConsoleTest, ScrollsOnlyTheTextWindow) {
  start();
  // Text through DOS may sit on the bottom row; the console's scrolling must not move it.
  writeThroughDos(console, repeated(24, '\n') + "bottom");
  takeOutputPosition(console, {1, 1});
  for (int line = 1; line <= 18; ++line)
    printText(console, "line " + std::to_string(line), PrintEnd::lineEnd);
  EXPECT_EQ(row(18), "line 18");
  EXPECT_EQ(position(), std::make_pair(19, 1));

  for (int line = 19; line <= 30; ++line)
    printText(console, "line " + std::to_string(line), PrintEnd::lineEnd);
  EXPECT_EQ(row(1), "line 8");
  EXPECT_EQ(row(23), "line 30");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "bottom");
  EXPECT_EQ(position(), std::make_pair(24, 1));
  EXPECT_NE(std::find(fake.displayCalls.begin(), fake.displayCalls.end(), "scroll 1-24"),
            fake.displayCalls.end());
  expectMirrorMatchesScreen();
}

struct ControlCase {
  unsigned char byte;
  std::pair<int, int> from;
  std::pair<int, int> to;
};

// Tabs go to columns 9, 17 and so on, and from 78 to 81, the pending wrap. 0Ah and 0Dh both go to
// column 1 of the next row. 1Ch and 1Dh step right and left across row ends but stay put in the
// window's last and first cell; 1Eh and 1Fh likewise stop at its top and bottom row.
TEST_F(ConsoleTest, ControlBytesMoveTheOutputPosition) {
  const ControlCase cases[] = {
      {0x09, {2, 1}, {2, 9}},     {0x09, {2, 9}, {2, 17}},  {0x09, {2, 78}, {2, 81}},
      {0x0A, {3, 5}, {4, 1}},     {0x0D, {3, 5}, {4, 1}},   {0x0D, {1, 81}, {2, 1}},
      {0x0B, {3, 5}, {1, 1}},     {0x1C, {3, 5}, {3, 6}},   {0x1C, {3, 80}, {4, 1}},
      {0x1C, {24, 80}, {24, 80}}, {0x1D, {3, 5}, {3, 4}},   {0x1D, {3, 1}, {2, 80}},
      {0x1D, {1, 1}, {1, 1}},     {0x1E, {3, 5}, {2, 5}},   {0x1E, {1, 5}, {1, 5}},
      {0x1F, {3, 5}, {4, 5}},     {0x1F, {24, 5}, {24, 5}},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "byte " << int{c.byte} << " from " << c.from.first << "," << c.from.second);
    start();
    // Text already on the screen shows that the control bytes move the position without erasing
    // anything.
    printText(console, "abc", PrintEnd::semicolon);
    placeAt(c.from.first, c.from.second);
    putConsoleChar(console, static_cast<char>(c.byte));
    EXPECT_EQ(position(), c.to);
    EXPECT_EQ(row(1), "abc");
    EXPECT_EQ(console.screen.at(24, 1).byte, ' ');  // a move at the window bottom never scrolls
  }
}

TEST_F(ConsoleTest, EveryOtherControlByteIsDrawnAsACharacter) {
  // NUL is not in this list, so it is tested as a drawn character as well.
  const std::string acting = "\x07\x09\x0A\x0B\x0C\x0D\x1C\x1D\x1E\x1F";
  for (int code = 0; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    if ((code >= 0x20 && code < 0x7F) || acting.find(byte) != std::string::npos) continue;
    SCOPED_TRACE(::testing::Message() << "byte " << code);
    start();
    // In the last column a drawn byte must leave the position at 81, with the wrap deferred, and
    // not on the next row.
    placeAt(2, 80);
    printText(console, std::string(1, byte), PrintEnd::semicolon);
    EXPECT_EQ(console.screen.at(2, 80).byte, byte);
    EXPECT_EQ(position(), std::make_pair(2, 81));
  }
}

TEST_F(ConsoleTest, BellGoesThroughDos) {
  start();
  printText(console, "kept?", PrintEnd::lineEnd);
  // The literal is split because b is a hexadecimal digit and would otherwise become part of the
  // escape.
  printText(console,
            "a\x07"
            "b",
            PrintEnd::semicolon);
  EXPECT_EQ(fake.standardOutput, "\x07");
  // The bell takes up no column, so the letters on both sides of it stand next to each other.
  EXPECT_EQ(row(2), "ab");
  expectMirrorMatchesScreen();
}

TEST_F(ConsoleTest, FormFeedClearsTheScreen) {
  start();
  printText(console, "kept?", PrintEnd::lineEnd);
  printText(console, "ab", PrintEnd::semicolon);
  printText(console,
            "\x0C"
            "z",
            PrintEnd::semicolon);
  EXPECT_EQ(row(1), "z");
  EXPECT_EQ(row(2), "");
  expectMirrorMatchesScreen();
}

// Items of every kind on the redirected route: texts, an empty line, numbers in print zones,
// control bytes, and an empty item.
void printRedirectedItems(Console& console) {
  printText(console, "Tolvy", PrintEnd::lineEnd);
  printText(console, "", PrintEnd::lineEnd);
  printText(console, " 2.5 ", PrintEnd::comma);
  printText(console, " .4 ", PrintEnd::lineEnd);
  // On this route a line feed inside an item goes out as CR LF, while a tab passes as it is.
  printText(console, "a\nb\tc", PrintEnd::lineEnd);
  printText(console, "", PrintEnd::semicolon);  // nothing to write
}

TEST_F(ConsoleTest, RedirectedOutputEndsLinesWithCrLf) {
  start({80, 25}, /*outputIsConsole=*/false);
  printRedirectedItems(console);
  EXPECT_EQ(fake.standardOutput, "Tolvy\r\n\r\n 2.5 " + repeated(9, ' ') + " .4 \r\na\r\nb\tc\r\n");
}

// Six items are printed but the last writes nothing, which leaves five; an item and its line end
// or zone blanks share one write.
TEST_F(ConsoleTest, RedirectedOutputSendsEachItemInOneWrite) {
  start({80, 25}, /*outputIsConsole=*/false);
  printRedirectedItems(console);
  EXPECT_EQ(fake.standardOutputWrites, 5);
}

TEST_F(ConsoleTest, RedirectedOutputLeavesTheScreenAlone) {
  start({80, 25}, /*outputIsConsole=*/false);
  printRedirectedItems(console);
  EXPECT_TRUE(fake.displayCalls.empty());
  EXPECT_EQ(row(1), "");
}

// The redirected column after an item decides whether the next one starts a new line:
// bytes from a blank up move it on, line ends bring it back to 1, and it stops at FFh.
TEST_F(ConsoleTest, RedirectedColumnCountsWhatAnItemPrints) {
  struct Case {
    const char* name;
    std::string item;
    bool nextOnNewLine;  // for a 6-byte item after it
  };
  // A 6-byte item fits after 73 counted bytes, where it takes columns 74 to 79, but not after 75,
  // where it would end at 81. The 326 bytes are chosen for the limit: a one-byte column that
  // wrapped round would stand at 327 - 256 = 71 and let the item fit.
  const std::vector<Case> cases = {
      {"blanks and letters", repeated(70, 'a') + "   ", false},
      {"past the fit", repeated(75, 'a'), true},
      {"control bytes do not count", repeated(73, 'a') + "\t\t\x01\x1b", false},
      {"a carriage return starts over", repeated(300, 'a') + "\r" + repeated(70, 'b'), false},
      {"a line feed starts over", repeated(90, 'a') + "\n" + repeated(75, 'b'), true},
      {"stops at FFh", repeated(326, 'a'), true},
      {"bytes from 80h count", repeated(73, 'a') + "\x80\xff", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({80, 25}, /*outputIsConsole=*/false);
    printText(console, c.item, PrintEnd::semicolon);
    fake.standardOutput.clear();
    printText(console, "bcdefg", PrintEnd::semicolon);
    EXPECT_EQ(fake.standardOutput, c.nextOnNewLine ? "\r\nbcdefg" : "bcdefg");
  }
}

TEST_F(ConsoleTest, RedirectedOutputIsWrittenBeforeAnythingElseWritesToIt) {
  start({80, 25}, /*outputIsConsole=*/false);
  printText(console, repeated(75, 'a'), PrintEnd::semicolon);
  printText(console, "bcdefg", PrintEnd::comma);  // the fit rule's line end goes with it
  EXPECT_EQ(fake.standardOutput, repeated(75, 'a') + "\r\nbcdefg" + repeated(8, ' '));
  writeThroughDos(console, "\r\nFile not found\r\n");
  putConsoleChar(console, 'x');
  EXPECT_EQ(fake.standardOutput,
            repeated(75, 'a') + "\r\nbcdefg" + repeated(8, ' ') + "\r\nFile not found\r\nx");
  EXPECT_EQ(fake.standardOutputWrites, 4);

  // Row 25 is below the window, and on this route the line end that corrects this goes to standard
  // output as a write of its own.
  takeOutputPosition(console, {25, 1});  // the line end that brings it into the window
  EXPECT_EQ(fake.standardOutput.substr(fake.standardOutput.size() - 3), "x\r\n");
  EXPECT_EQ(fake.standardOutputWrites, 5);
}

// Clearing the screen sends nothing to the redirected output and must not reset its column: the 75
// bytes still count, so the next item needs a new line.
TEST_F(ConsoleTest, RedirectedOutputKeepsItsColumnAcrossTheScreenClear) {
  start({80, 25}, /*outputIsConsole=*/false);
  printText(console, repeated(75, 'a'), PrintEnd::semicolon);
  clearScreen(console);
  EXPECT_EQ(fake.standardOutput, repeated(75, 'a'));
  EXPECT_EQ(fake.displayCalls.front(), "erase 1-25");  // the display is blanked all the same

  printText(console, "bcdefg", PrintEnd::semicolon);
  EXPECT_EQ(fake.standardOutput, repeated(75, 'a') + "\r\nbcdefg");
}

TEST_F(ConsoleTest, OutputThroughDosFollowsTheTeletypeRules) {
  start();
  printText(console, "banner", PrintEnd::lineEnd);
  writeThroughDos(console, "\r\nFile not found\r\n");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "File not found");
  EXPECT_EQ(position(), std::make_pair(4, 1));

  writeThroughDos(console, repeated(85, 'w'));  // wraps at once after the last column
  EXPECT_EQ(row(4), repeated(80, 'w'));
  EXPECT_EQ(row(5), "wwwww");
  // Backspace moves without erasing: from column 6 two steps back lead to column 4, x and y
  // overwrite columns 4 and 5, the bell moves nothing, and the last step ends at column 5.
  writeThroughDos(console, "\b\bxy\x07\b");
  EXPECT_EQ(row(5), "wwwxy");
  EXPECT_EQ(position(), std::make_pair(5, 5));
  EXPECT_EQ(fake.standardOutput, "\x07");

  // At column 1 a backspace stays where it is and does not climb to the row above.
  placeAt(5, 1);
  writeThroughDos(console, "\b");
  EXPECT_EQ(position(), std::make_pair(5, 1));

  // A line feed on the bottom row scrolls the whole screen.
  writeThroughDos(console, repeated(20, '\n') + "last\n");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "File not found");
  EXPECT_EQ(row(24), "last");
  // A line feed through DOS only moves down, so column 5, just after "last", is kept; in printed
  // items it also returns to column 1.
  EXPECT_EQ(position(), std::make_pair(25, 5));
  expectMirrorMatchesScreen();
}

TEST_F(ConsoleTest, OutputThroughDosTakesTheDeferredWrapFirst) {
  start();
  printText(console, repeated(80, 'x'), PrintEnd::semicolon);
  writeThroughDos(console, "z");
  EXPECT_EQ(row(2), "z");
  // From column 2 the 79 bytes fill row 2 exactly and leave the wrap pending again.
  printText(console, repeated(79, 'y'), PrintEnd::semicolon);
  writeThroughDos(console, "\r\nmsg");
  // A line end that meets a pending wrap does not add a blank row: the text stands on row 3, not
  // on row 4.
  EXPECT_EQ(row(3), "msg");
}

// Unlike printed items, text through DOS keeps a lone line feed as it is, with no carriage return
// added.
TEST_F(ConsoleTest, OutputThroughDosGoesUnchangedToRedirectedOutput) {
  start({80, 25}, /*outputIsConsole=*/false);
  writeThroughDos(console, "\r\nFile not found\r\n\n");
  EXPECT_EQ(fake.standardOutput, "\r\nFile not found\r\n\n");
  EXPECT_TRUE(fake.displayCalls.empty());
  EXPECT_EQ(console.state.redirectedColumn, 1);
}

TEST_F(ConsoleTest, EachPrintedItemReachesTheTerminalInOneFlush) {
  fake.size = host::TextSize{80, 25};
  startConsole(console);
  detectRedirection(console);
  clearScreen(console);
  EXPECT_EQ(fake.displayCalls,
            (std::vector<std::string>{"erase 1-25", "cursor 1,1 hidden", "flush"}));

  fake.clearRecord();
  printText(console, "", PrintEnd::lineEnd);
  printText(console, "Tolvy v1.0  (Tolvy10)", PrintEnd::lineEnd);
  // The empty line changes no cells, so its flush has nothing drawn before it.
  EXPECT_EQ(fake.displayCalls,
            (std::vector<std::string>{"flush", "draw 2,1 Tolvy v1.0  (Tolvy10)", "flush"}));

  fake.clearRecord();
  printText(console, repeated(100, 'x'), PrintEnd::comma);
  printText(console,
            "a\tb\x1F"
            "c",
            PrintEnd::lineEnd);
  writeThroughDos(console, "\r\nFile not found\r\n\r\nHit any key to return to system");
  // Two printed items and one text through DOS make three flushes, however many rows, moves and
  // line ends they contain.
  EXPECT_EQ(fake.flushes, 3);
  expectMirrorMatchesScreen();
}

// A larger display is cut down to 80 columns and 50 rows. Without a display the console still
// keeps 80 by 25 cells, so the text can be read back from them, but it makes no display calls.
TEST_F(ConsoleTest, TakesTheTextModeOfTheDisplay) {
  struct Case {
    std::optional<host::TextSize> display;
    int width, height;
  } cases[] = {
      {host::TextSize{80, 25}, 80, 25},  {host::TextSize{40, 25}, 40, 25},
      {host::TextSize{80, 43}, 80, 43},  {host::TextSize{80, 50}, 80, 50},
      {host::TextSize{132, 60}, 80, 50}, {std::nullopt, 80, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    testing::FakeTerminal terminal;
    terminal.size = c.display;
    Console fresh{terminal};
    startConsole(fresh);
    clearScreen(fresh);
    printText(fresh, "hello", PrintEnd::lineEnd);
    EXPECT_EQ(fresh.state.width, c.width);
    EXPECT_EQ(fresh.state.height, c.height);
    // The window ends one row above the bottom of the screen at every height.
    EXPECT_EQ(fresh.state.windowBottom, c.height - 1);
    EXPECT_EQ(trimmed(fresh.screen.rowText(1)), "hello");
    EXPECT_EQ(terminal.displayCalls.empty(), !c.display.has_value());
  }
}

TEST_F(ConsoleTest, GivesTheCursorBackAtTheOutputPosition) {
  fake.size = host::TextSize{80, 25};
  startConsole(console);
  restoreConsole(console);
  EXPECT_TRUE(fake.displayCalls.empty());  // an unused console leaves the display alone

  clearScreen(console);
  // Seventeen lines from row 1 leave the position on row 18, where the cursor must reappear.
  for (int line = 0; line < 17; ++line) printText(console, "banner", PrintEnd::lineEnd);
  fake.clearRecord();
  restoreConsole(console);
  EXPECT_EQ(fake.displayCalls, (std::vector<std::string>{"cursor 18,1 shown", "flush"}));
  EXPECT_TRUE(fake.standardOutput.empty());
}

// Around another program's run the cursor is shown at the output position beforehand, and
// afterwards the console takes over the place where that program left it and hides the cursor
// again.
TEST_F(ConsoleTest, TakesThePositionTheInterpreterLeft) {
  start();
  printText(console, "before", PrintEnd::lineEnd);
  showCursorAtOutputPosition(console, true);
  EXPECT_EQ(fake.displayCalls.back(), "flush");
  EXPECT_EQ(fake.shownCursor.row, 2);
  EXPECT_TRUE(fake.shownCursorVisible);

  takeOutputPosition(console, {10, 7});
  EXPECT_EQ(position(), std::make_pair(10, 7));
  EXPECT_FALSE(fake.shownCursorVisible);

  // Left on the bottom row, below the window: a line end brings the position back into it.
  takeOutputPosition(console, {25, 12});
  EXPECT_EQ(position(), std::make_pair(24, 1));
  EXPECT_EQ(row(1), "");  // the window scrolled "before" away
  printText(console, "after", PrintEnd::semicolon);
  EXPECT_EQ(row(24), "after");
}

// The report starts with a line end of its own, so after three banner lines row 4 is blank and the
// message stands on row 5. The prompt follows on row 7, the cursor waits on row 8, and exactly one
// key is awaited. Standard output stays empty because the output is the console.
TEST(ConsoleInTheRun, ReportAndPromptFollowTheLastLineOnTheScreen) {
  testing::FakeHost fake;
  auto host = fake.host();
  runInFrame(host, [](RunState& run) {
    clearScreen(run.console);
    for (int line = 1; line <= 3; ++line) printText(run.console, "banner", PrintEnd::lineEnd);
    raiseRunTimeError(ErrorNumber::fileNotFound, {0x0004, 0x0001});
  });
  const std::vector<std::string> expected{"banner",
                                          "banner",
                                          "banner",
                                          "",
                                          "File not found in module TOLVY10  at address 0004:0001",
                                          "",
                                          "Hit any key to return to system",
                                          ""};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(trimmed(fake.terminal.shownRow(static_cast<int>(i) + 1)), expected[i])
        << "row " << i + 1;
  }
  EXPECT_EQ(fake.terminal.keysAwaited, 1);
  EXPECT_EQ(fake.terminal.shownCursor.row, 8);
  EXPECT_EQ(fake.terminal.shownCursor.column, 1);
  EXPECT_TRUE(fake.terminal.shownCursorVisible);
  EXPECT_TRUE(fake.terminal.standardOutput.empty());
}

}  // namespace
}  // namespace tolvy
