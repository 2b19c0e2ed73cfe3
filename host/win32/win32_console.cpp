/*
 * Gathers drawing, erasing, scrolling and cursor changes in a list and applies them to the console
 * in the order they came when the display is flushed. Pauses, the cursor question and the switches
 * of program mode flush first, so the user sees the screen as it stands at that point. The console
 * mode taken on entry lies in a file-wide record and not in the object, because giveConsoleBack
 * must also work from the console event handler, which runs on a thread of its own. With no
 * console to draw on, the changes are dropped.
 */
#include "host/win32/win32_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "host/win32/console_keys.h"
#include "host/win32/win32_text.h"
#include "text/terminal_sequences.h"

namespace tolvy::host {
namespace {

// Keys that come with a key: its release and whatever a terminal sent along with it.
constexpr DWORD kKeyGapMilliseconds = 50;

// What enterProgramMode changed, kept where the console event handler can give it back.
struct TakenConsole {
  // True while a mode waits to be restored. It is set after input and inputMode, so a thread that
  // sees it true finds both filled in.
  std::atomic<bool> taken{false};
  HANDLE input = nullptr;
  DWORD inputMode = 0;
  // Null when there is no display, which showCursor takes as nothing to do.
  std::atomic<HANDLE> display{nullptr};
};
TakenConsole takenConsole;

void showCursor(HANDLE display, bool visible) {
  // The structure also holds the cursor's size, so the present values are read first and only the
  // visibility is changed.
  CONSOLE_CURSOR_INFO cursor{};
  if (display == nullptr || !::GetConsoleCursorInfo(display, &cursor)) return;
  cursor.bVisible = visible ? TRUE : FALSE;
  ::SetConsoleCursorInfo(display, &cursor);
}

bool isConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode fails on a file or a pipe, which tells a console from redirected output.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

void writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    // 100000 bytes go out as 65536 and then 34464, or in more steps when a write takes less than
    // it was offered.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 0x10000));
    // A write that succeeds with nothing put would repeat forever, so it ends the loop like a
    // failure; the rest is dropped.
    if (!::WriteFile(handle, bytes.data(), wanted, &put, nullptr) || put == 0) return;
    bytes.remove_prefix(put);
  }
}

}  // namespace

void giveConsoleBack() {
  // The exchange lets just one caller restore the mode, even when the handler's thread and the
  // program arrive together. The cursor is shown either way, as doing it twice does no harm.
  if (takenConsole.taken.exchange(false)) {
    ::SetConsoleMode(takenConsole.input, takenConsole.inputMode);
  }
  showCursor(takenConsole.display.load(), true);
}

Win32Console::Win32Console() {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (isConsoleHandle(output)) {
    display_ = output;
    displayIsOutput_ = true;
  } else {
    // Redirected output still leaves the console to clear, as DOS blanks the screen whatever
    // the output route.
    HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed open gives INVALID_HANDLE_VALUE, which the check refuses, and display_ is then left
    // unset.
    if (isConsoleHandle(console)) {
      display_ = console;
      // The destructor closes only a handle opened here; the standard output handle belongs to the
      // process.
      ownsDisplay_ = true;
    } else if (console != INVALID_HANDLE_VALUE) {
      ::CloseHandle(console);
    }
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (display_ != nullptr && ::GetConsoleScreenBufferInfo(display_, &info)) {
    // The colours found at the start are used for drawn text and for blanked cells alike.
    attribute_ = info.wAttributes;
  }
  takenConsole.display = display_;
}

Win32Console::~Win32Console() {
  flushDisplay();
  giveConsoleBack();  // when an end step never came
  // Cleared before the handle is closed, so that a later giveConsoleBack finds no display instead
  // of a closed one.
  takenConsole.display = nullptr;
  if (ownsDisplay_) ::CloseHandle(display_);
}

bool Win32Console::isConsole(StandardHandle handle) {
  return isConsoleHandle(
      ::GetStdHandle(handle == StandardHandle::input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE));
}

std::optional<TextSize> Win32Console::displaySize() {
  if (display_ == nullptr) return std::nullopt;
  // Stands when the window cannot be measured.
  TextSize mode{80, 25};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(display_, &info)) {
    // The window's edges are inclusive: 0 to 79 is 80 columns, hence the 1 added.
    mode = text::textModeForWindow(info.srWindow.Right - info.srWindow.Left + 1,
                                   info.srWindow.Bottom - info.srWindow.Top + 1);
  }
  // Kept for apply, which tells a clear of the whole screen by it.
  screenRows_ = mode.rows;
  return mode;
}

// Nothing reaches the console before the next flushDisplay; the glyphs are made now, so the
// caller's bytes need not last until then.
void Win32Console::drawCells(int row, int column, std::string_view bytes) {
  pending_.push_back(Draw{row, column, glyphsOf(bytes)});
}

void Win32Console::eraseRows(int top, int bottom) {
  pending_.push_back(Erase{top, bottom});
}

void Win32Console::scrollUp(int top, int bottom) {
  pending_.push_back(Scroll{top, bottom});
}

void Win32Console::placeCursor(CursorPosition position, bool visible) {
  pending_.push_back(Cursor{position, visible});
}

struct Win32Console::ScreenBuffer {
  CONSOLE_SCREEN_BUFFER_INFO info{};
};

// The window's place is read once and serves all the changes of this flush. The list is emptied
// even when nothing could be applied, so it does not grow without a display.
void Win32Console::flushDisplay() {
  ScreenBuffer buffer;
  if (display_ != nullptr && !pending_.empty() &&
      ::GetConsoleScreenBufferInfo(display_, &buffer.info)) {
    for (const Change& change : pending_) apply(change, buffer);
  }
  pending_.clear();
}

// Rows and columns count from the top-left corner of the console's window, which none of
// the changes moves.
void Win32Console::apply(const Change& change, const ScreenBuffer& buffer) {
  const CONSOLE_SCREEN_BUFFER_INFO& info = buffer.info;
  const SHORT left = info.srWindow.Left;
  const SHORT top = info.srWindow.Top;
  // Rows count from 1 and buffer rows from 0: with the window's top at 100, row 1 is buffer row
  // 100.
  const auto rowAt = [&](int row) { return static_cast<SHORT>(top + row - 1); };
  const auto columnAt = [&](int column) { return static_cast<SHORT>(left + column - 1); };

  if (const Draw* draw = std::get_if<Draw>(&change)) {
    // No glyphs would give a region whose right edge lies left of its left edge.
    if (draw->glyphs.empty()) return;
    std::vector<CHAR_INFO> cells(draw->glyphs.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i].Char.UnicodeChar = draw->glyphs[i];
      cells[i].Attributes = attribute_;
    }
    const COORD size{static_cast<SHORT>(cells.size()), 1};
    SMALL_RECT region{columnAt(draw->column), rowAt(draw->row),
                      static_cast<SHORT>(columnAt(draw->column) + cells.size() - 1),
                      rowAt(draw->row)};
    ::WriteConsoleOutputW(display_, cells.data(), size, COORD{0, 0}, &region);
  } else if (const Erase* erase = std::get_if<Erase>(&change)) {
    // The screen clear blanks the whole window, however many rows it has.
    const bool whole = erase->top == 1 && erase->bottom >= screenRows_;
    // With screenRows_ at 25 in a window of 30 rows, erasing 1 to 25 blanks all 30, while erasing
    // 2 to 25 blanks just those 24.
    const SHORT first = whole ? info.srWindow.Top : rowAt(erase->top);
    const SHORT last = whole ? info.srWindow.Bottom : rowAt(erase->bottom);
    if (last < first) return;
    // Filling starts at column 0 and runs on over the row ends, so it covers the buffer's full
    // width: 3 rows of 120 columns are 360 cells.
    const DWORD count = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(last - first + 1);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(display_, L' ', count, COORD{0, first}, &done);
    ::FillConsoleOutputAttribute(display_, attribute_, count, COORD{0, first}, &done);
  } else if (const Scroll* scroll = std::get_if<Scroll>(&change)) {
    // Serves as both the moved block and the clip: the top row, moved one up, falls outside and is
    // lost, rows above stay untouched, and the bottom row left free is filled with the blank.
    const SMALL_RECT rows{0, rowAt(scroll->top), static_cast<SHORT>(info.dwSize.X - 1),
                          rowAt(scroll->bottom)};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attribute_;
    ::ScrollConsoleScreenBufferW(display_, &rows, &rows, COORD{0, static_cast<SHORT>(rows.Top - 1)},
                                 &blank);
  } else if (const Cursor* cursor = std::get_if<Cursor>(&change)) {
    ::SetConsoleCursorPosition(
        display_, COORD{columnAt(cursor->position.column), rowAt(cursor->position.row)});
    showCursor(display_, cursor->visible);
  }
}

void Win32Console::writeStandardOutput(std::string_view bytes) {
  if (displayIsOutput_) flushDisplay();  // what the screen gathered comes first
  writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void Win32Console::enterProgramMode() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && ::GetConsoleMode(input, &mode)) {
    // On a second entry the console already has its echo off; recording that mode would lose the
    // one to restore.
    if (!takenConsole.taken) {
      takenConsole.input = input;
      takenConsole.inputMode = mode;
      takenConsole.taken = true;
    }
    ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  }
  flushDisplay();
  showCursor(display_, false);
}

void Win32Console::leaveProgramMode() {
  // Must come before the console is given back: a gathered change that hides the cursor would
  // otherwise hide it again after giveConsoleBack has shown it.
  flushDisplay();
  giveConsoleBack();
}

void Win32Console::pauseThenWaitForKey(std::chrono::milliseconds pause) {
  flushDisplay();
  ::Sleep(static_cast<DWORD>(pause.count()));
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // Without a console for input the pause is all there is. With one, keys typed during the pause
  // are thrown away next, so only a fresh key ends the wait.
  if (input == nullptr || !::GetConsoleMode(input, &mode)) return;
  ::FlushConsoleInputBuffer(input);
  // Ctrl-C is a key like any other here, as DOS reads it.
  ::SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                     ENABLE_ECHO_INPUT));
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    // A failed read ends the wait as a key does, so the mode is still restored below.
    if (!::ReadConsoleInputW(input, &record, 1, &got) || got == 0) break;
    if (isKeyPress(record)) break;
  }
  ::Sleep(kKeyGapMilliseconds);
  ::FlushConsoleInputBuffer(input);
  ::SetConsoleMode(input, mode);
}

// The console knows where its cursor is; nothing has to be asked of a terminal.
std::optional<CursorPosition> Win32Console::askCursorPosition(std::chrono::milliseconds) {
  // A cursor placement still in the list has to be carried out first, or the answer would be the
  // old position.
  flushDisplay();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (display_ == nullptr || !::GetConsoleScreenBufferInfo(display_, &info)) return std::nullopt;
  // The reverse of the reckoning in apply: buffer row 104 in a window whose top is 100 is row 5.
  return CursorPosition{info.dwCursorPosition.Y - info.srWindow.Top + 1,
                        info.dwCursorPosition.X - info.srWindow.Left + 1};
}

}  // namespace tolvy::host
