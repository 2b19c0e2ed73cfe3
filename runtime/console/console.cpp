/*
 * Prints items and single bytes on one of two routes, picked by outputRedirected at each byte:
 * cells of the kept screen, or bytes gathered for standard output. printText first makes room with
 * a line end if needed, then writes the item and handles its end; a plain run is stored in one
 * step, while other screen text goes byte by byte through putChar, which obeys control bytes and
 * wraps. The output position in ConsoleState ties these steps together. startConsole has to run
 * before any output, since it sets the size and the text window that wrapping and scrolling rely
 * on.
 */
#include "runtime/console/console.h"

#include <algorithm>
#include <optional>

#include "runtime/console/console_screen.h"
#include "runtime/console/redirected_output.h"

namespace tolvy {
namespace {

constexpr int kZoneWidth = 14;
constexpr int kTabWidth = 8;

// The control bytes that act on the screen route instead of being drawn; every other byte
// below a blank is drawn as its code page 437 glyph.
constexpr unsigned char kBell = 0x07;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kHome = 0x0B;
constexpr unsigned char kFormFeed = 0x0C;  // blanks the screen, then home
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kCursorRight = 0x1C;
constexpr unsigned char kCursorLeft = 0x1D;
constexpr unsigned char kCursorUp = 0x1E;
constexpr unsigned char kCursorDown = 0x1F;

// Columns already used on the line, on the current route.
int usedColumns(const Console& console) {
  const ConsoleState& state = console.state;
  return (state.outputRedirected ? state.redirectedColumn : state.column) - 1;
}

// One byte on the current route; on either, it reaches the terminal or standard output at the
// end of the console operation.
void putChar(Console& console, char byte);

// One carriage return is enough on both routes: it starts the next row on the screen and becomes
// CR LF in redirected output.
void endLine(Console& console) {
  putChar(console, static_cast<char>(kCarriageReturn));
}

// A position left below the window (by output through DOS or the command interpreter)
// counts as the window bottom: the bottom row never scrolls.
void moveToNextRow(Console& console) {
  ConsoleState& state = console.state;
  state.column = 1;
  // With a window of rows 1 to 24, a line end on row 24 or 25 scrolls those rows and ends on row
  // 24.
  if (state.row >= state.windowBottom) {
    scrollScreenUp(console, state.windowTop, state.windowBottom);
    state.row = state.windowBottom;
  } else {
    ++state.row;
  }
}

void writeCharacterCell(Console& console, char byte) {
  ConsoleState& state = console.state;
  // The wrap is taken only when another byte arrives. After 80 bytes on an 80-column row the
  // column is 81, so a line end that follows moves down one row instead of leaving an empty one.
  if (state.column > state.width) moveToNextRow(console);
  writeCells(console, state.row, state.column, std::string_view(&byte, 1));
  ++state.column;
}

void homeOutputPosition(Console& console) {
  console.state.row = console.state.windowTop;
  console.state.column = 1;
  moveCursorToOutputPosition(console, false);
}

void putScreenChar(Console& console, char byte) {
  ConsoleState& state = console.state;
  switch (static_cast<unsigned char>(byte)) {
    case kBell:
      soundBell(console);
      return;
    case kTab:
      // Writes at least one blank, then stops at the next multiple of 8 used columns or at the
      // row's end: from column 1 or 5 the next byte lands in column 9. A tab at the deferred wrap
      // starts on the next row.
      do {
        writeCharacterCell(console, ' ');
      } while (state.column <= state.width && (state.column - 1) % kTabWidth != 0);
      return;
    // Either byte is a full line end here, so CR followed by LF moves down two rows.
    case kLineFeed:
    case kCarriageReturn:
      moveToNextRow(console);
      return;
    case kHome:
      homeOutputPosition(console);
      return;
    case kFormFeed:
      blankScreen(console);
      homeOutputPosition(console);
      return;
    case kCursorRight:
      // From the last column or the deferred wrap the position goes to the next row's start; on
      // the window's bottom row it stays put, as cursor bytes never scroll.
      if (state.column < state.width) {
        ++state.column;
      } else if (state.row < state.windowBottom) {
        ++state.row;
        state.column = 1;
      }
      moveCursorToOutputPosition(console, false);
      return;
    case kCursorLeft:
      if (state.column > 1) {
        --state.column;
      } else if (state.row > state.windowTop) {
        --state.row;
        state.column = state.width;
      }
      moveCursorToOutputPosition(console, false);
      return;
    case kCursorUp:
      if (state.row > state.windowTop) --state.row;
      moveCursorToOutputPosition(console, false);
      return;
    case kCursorDown:
      if (state.row < state.windowBottom) ++state.row;
      moveCursorToOutputPosition(console, false);
      return;
    default:
      writeCharacterCell(console, byte);
  }
}

// A run of printable bytes that ends by the last column needs no position handling.
bool isPlainRun(const ConsoleState& state, std::string_view text) {
  // The redirected route keeps its own column, and a deferred wrap has to be taken before any cell
  // is written.
  if (state.outputRedirected || state.column > state.width) return false;
  const int columnsLeft = state.width - state.column + 1;
  if (text.size() > static_cast<std::size_t>(columnsLeft)) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) >= 0x20; });
}

void putChar(Console& console, char byte) {
  if (console.state.outputRedirected) {
    putRedirectedChar(console, byte);
  } else {
    putScreenChar(console, byte);
  }
}

}  // namespace

void startConsole(Console& console) {
  ConsoleState& state = console.state;
  // The host gives the text mode its display shows; without a display the screen the console
  // keeps is 80 x 25.
  const std::optional<host::TextSize> found = console.terminal.displaySize();
  const host::TextSize mode = found.value_or(host::TextSize{80, 25});
  console.hasDisplay = found.has_value();
  state.width = static_cast<std::uint8_t>(mode.columns);
  state.height = static_cast<std::uint8_t>(mode.rows);
  state.windowTop = 1;
  state.windowBottom = static_cast<std::uint8_t>(mode.rows - 1);
  state.row = 1;
  state.column = 1;
  state.redirectedColumn = 1;
  // Only the kept screen is blanked; the display is left as it was found.
  console.screen.resize(mode.columns, mode.rows, state.attribute);
  console.pendingCells = PendingCells{};
}

void clearScreen(Console& console) {
  blankScreen(console);
  homeOutputPosition(console);
  sendToDisplay(console);
}

void printText(Console& console, std::string_view text, PrintEnd end) {
  const ConsoleState& state = console.state;
  const int before = usedColumns(console);
  const long long rest = state.width - before;  // below zero after a long redirected item
  // An item is moved to a new line whole rather than split. With 70 of 80 columns used, 10 bytes
  // stay and 11 move. At the line's start nothing is gained by moving, so a longer item wraps
  // where it is.
  if (before > 0 && rest < static_cast<long long>(text.size())) endLine(console);

  if (isPlainRun(state, text)) {
    writeCells(console, state.row, state.column, text);
    console.state.column = static_cast<std::uint8_t>(state.column + text.size());
  } else if (state.outputRedirected) {
    putRedirectedText(console, text);
  } else {
    for (const char byte : text) putChar(console, byte);
  }

  switch (end) {
    case PrintEnd::semicolon:
      break;
    case PrintEnd::comma: {
      const int after = usedColumns(console);
      const int blanks = kZoneWidth - after % kZoneWidth;
      // Blanks are written only if a full zone remains after them. At width 80, 55 used columns
      // need 1 blank and leave 24, so the next item starts in column 57; 56 used need 14 and leave
      // 10, so the line ends.
      if (state.width - after >= blanks + kZoneWidth) {
        for (int i = 0; i < blanks; ++i) putChar(console, ' ');
      } else {
        endLine(console);
      }
      break;
    }
    case PrintEnd::lineEnd:
      endLine(console);
      break;
  }
  if (state.outputRedirected) {
    sendRedirectedOutput(console);
  } else {
    sendToDisplay(console);
  }
}

void putConsoleChar(Console& console, char byte) {
  putChar(console, byte);
  if (console.state.outputRedirected) sendRedirectedOutput(console);
}

void detectRedirection(Console& console) {
  // A handle that is not a console counts as redirected.
  console.state.outputRedirected = !console.terminal.isConsole(host::StandardHandle::output);
  console.state.inputRedirected = !console.terminal.isConsole(host::StandardHandle::input);
}

bool inputRedirected(const Console& console) {
  return console.state.inputRedirected;
}
bool outputRedirected(const Console& console) {
  return console.state.outputRedirected;
}

void restoreConsole(Console& console) {
  // Without this, a run that wrote nothing would still move the cursor to the kept position.
  if (!console.used) return;
  moveCursorToOutputPosition(console, true);
  sendToDisplay(console);
}

void showCursorAtOutputPosition(Console& console, bool visible) {
  moveCursorToOutputPosition(console, visible);
  sendToDisplay(console);
}

void takeOutputPosition(Console& console, host::CursorPosition position) {
  ConsoleState& state = console.state;
  state.row = static_cast<std::uint8_t>(std::clamp<int>(position.row, 1, state.height));
  state.column = static_cast<std::uint8_t>(std::clamp<int>(position.column, 1, state.width));
  moveCursorToOutputPosition(console, false);
  if (state.row > state.windowBottom) endLine(console);
  // When redirected, the line end above was only gathered, so it is written here; on the screen
  // route there is nothing to write.
  sendRedirectedOutput(console);
  sendToDisplay(console);
}

}  // namespace tolvy
