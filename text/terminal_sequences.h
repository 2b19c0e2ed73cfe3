#pragma once

// What the virtual text screen looks like on a terminal: the text mode a terminal size gives,
// the code page 437 glyphs in UTF-8 and the few ECMA-48 sequences of the mirror.

#include <optional>
#include <string>
#include <string_view>

#include "text/screen_geometry.h"

namespace tolvy::text {

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kAskCursorPosition = "\x1b[6n";

/// The text mode shown on a terminal of that many columns and rows: 80 columns from 80 on,
/// else 40; 50 rows from 50 on, 43 from 43 on, else 25.
TextSize textModeForWindow(int columns, int rows);

/// The UTF-8 form of the glyph that code page 437 shows for the byte, control bytes included.
std::string_view glyphOf(unsigned char byte);

/// Bytes drawn into consecutive cells from (row, column).
void appendDraw(std::string& out, int row, int column, std::string_view bytes);
/// Rows top to bottom blanked; all of a terminal's rows when they are all the screen's.
void appendErase(std::string& out, int top, int bottom, int screenRows);
/// Rows top to bottom scrolled up by one line, nothing outside them moving.
void appendScrollUp(std::string& out, int top, int bottom);
/// The cursor placed, shown or hidden.
void appendCursor(std::string& out, CursorPosition position, bool visible);

/// The position in a cursor position report (CSI row ; column R) found in the input.
std::optional<CursorPosition> parseCursorReport(std::string_view input);

}  // namespace tolvy::text
