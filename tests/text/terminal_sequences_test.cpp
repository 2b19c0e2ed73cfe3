/*
 * Pins the exact bytes that the sequence builders append to a string, and the two functions that
 * work the other way, from a window's size to a text mode and from terminal input to a cursor
 * position.
 */
#include "text/terminal_sequences.h"

#include <gtest/gtest.h>

namespace tolvy::text {
namespace {

// Control bytes such as 0x0D and 0x1B must come out as glyphs; sent raw, they would move the
// cursor or start a sequence.
TEST(TerminalSequences, DrawsCodePage437GlyphsInUtf8) {
  struct Case {
    unsigned char byte;
    std::string_view glyph;
  } cases[] = {
      {'A', "A"},       {0x00, " "},      {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0D, "\u266A"},
      {0x1B, "\u2190"}, {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x9E, "\u20A7"}, {0xB0, "\u2591"},
      {0xC9, "\u2554"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(glyphOf(c.byte), c.glyph) << "byte " << int{c.byte};

  std::string out;
  appendDraw(out, 2, 5, "a\x80\xDB");
  EXPECT_EQ(out, "\x1b[2;5Ha\u00C7\u2588");
}

// A range covering all 25 rows becomes one clear of the screen, while a part is erased row by row.
// Attributes are reset first in both.
TEST(TerminalSequences, EraseClearsOnlyItsRows) {
  std::string whole;
  appendErase(whole, 1, 25, 25);
  EXPECT_EQ(whole, "\x1b[m\x1b[H\x1b[2J");
  std::string two;
  appendErase(two, 3, 4, 25);
  EXPECT_EQ(two, "\x1b[m\x1b[3;1H\x1b[2K\x1b[4;1H\x1b[2K");
}

TEST(TerminalSequences, ScrollUpMovesOnlyItsRows) {
  std::string s;
  appendScrollUp(s, 1, 24);
  // Margins 1 to 24 confine the scroll, the index sequence ESC D scrolls only from the bottom
  // margin, and the last sequence frees the margins. The literal is split because D is a hex digit
  // and would join the escape \x1b.
  EXPECT_EQ(s,
            "\x1b[1;24r\x1b[24;1H\x1b"
            "D\x1b[r");
}

TEST(TerminalSequences, CursorGoesToItsCellShownOrHidden) {
  std::string shown;
  appendCursor(shown, {18, 1}, true);
  EXPECT_EQ(shown, "\x1b[18;1H\x1b[?25h");
  std::string hidden;
  appendCursor(hidden, {3, 80}, false);
  EXPECT_EQ(hidden, "\x1b[3;80H\x1b[?25l");
}

// Each dimension drops to the largest mode that fits: 49 rows give 43, 42 give 25. Below the
// smallest mode, 40 by 25 still stands, so the mode can exceed the window.
TEST(TerminalSequences, TextModeFollowsTheTerminalSize) {
  struct Case {
    int columns, rows, width, height;
  } cases[] = {
      {80, 25, 80, 25}, {79, 24, 40, 25},  {200, 60, 80, 50}, {80, 50, 80, 50},
      {80, 49, 80, 43}, {120, 43, 80, 43}, {80, 42, 80, 25},  {30, 10, 40, 25},
  };
  for (const Case& c : cases) {
    const TextSize mode = textModeForWindow(c.columns, c.rows);
    EXPECT_EQ(mode.columns, c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(mode.rows, c.height) << c.columns << "x" << c.rows;
  }
}

// Typed text and other sequences before the report are skipped; a missing column, a missing R or a
// row of 0 gives nothing.
TEST(TerminalSequences, FindsTheCursorPositionReport) {
  struct Case {
    std::string_view input;
    std::optional<CursorPosition> position;
  } cases[] = {
      {"\x1b[12;34R", CursorPosition{12, 34}},
      {"typed\x1b[A\x1b[3;4R", CursorPosition{3, 4}},
      {"\x1b[12;R", std::nullopt},
      {"\x1b[5;6", std::nullopt},
      {"\x1b[0;6R", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<CursorPosition> found = parseCursorReport(c.input);
    // Must stop the test on a mismatch, since the lines below dereference both optionals.
    ASSERT_EQ(found.has_value(), c.position.has_value());
    if (found) {
      EXPECT_EQ(found->row, c.position->row);
      EXPECT_EQ(found->column, c.position->column);
    }
  }
}

}  // namespace
}  // namespace tolvy::text
