#include "text/terminal_sequences.h"

#include <array>
#include <charconv>

namespace tolvy::text {
namespace {

// Code page 437 as the PC's character generator draws it, control codes included.
constexpr std::array<char16_t, 256> kCodePage437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// Glyphs take one to three bytes and the unused ones stay zero, so the length is kept beside them.
struct GlyphTable {
  std::array<char, 4> bytes[256];
  unsigned char lengths[256];
};

constexpr GlyphTable makeGlyphTable() {
  GlyphTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code = kCodePage437[static_cast<std::size_t>(byte)];
    std::array<char, 4>& out = table.bytes[byte];
    if (code < 0x80) {
      out[0] = static_cast<char>(code);
      table.lengths[byte] = 1;
    } else if (code < 0x800) {
      // Two bytes carry 5 and 6 bits: 80h is U+00C7, which becomes C3 87.
      out[0] = static_cast<char>(0xC0 | (code >> 6));
      out[1] = static_cast<char>(0x80 | (code & 0x3F));
      table.lengths[byte] = 2;
    } else {
      // Three bytes carry 4, 6 and 6 bits: DBh is U+2588, which becomes E2 96 88.
      out[0] = static_cast<char>(0xE0 | (code >> 12));
      out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (code & 0x3F));
      table.lengths[byte] = 3;
    }
  }
  return table;
}

constexpr GlyphTable kGlyphs = makeGlyphTable();

void appendNumber(std::string& out, int value) {
  // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room; it
  // writes no NUL, and result.ptr marks the end.
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void appendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
}

}  // namespace

TextSize textModeForWindow(int columns, int rows) {
  const int width = columns >= 80 ? 80 : 40;
  const int height = rows >= 50 ? 50 : rows >= 43 ? 43 : 25;
  return TextSize{width, height};
}

// The view points into the constant table and stays valid for the whole run.
std::string_view glyphOf(unsigned char byte) {
  return std::string_view(kGlyphs.bytes[byte].data(), kGlyphs.lengths[byte]);
}

void appendDraw(std::string& out, int row, int column, std::string_view bytes) {
  appendPosition(out, row, column);
  // Control bytes go out as glyphs too: 1Bh is drawn as a left arrow and cannot start an escape
  // sequence. Nothing is clipped to the row's width.
  for (const char byte : bytes) out += glyphOf(static_cast<unsigned char>(byte));
}

void appendErase(std::string& out, int top, int bottom, int screenRows) {
  out += "\x1b[m";  // blanks take the plain attribute
  if (top == 1 && bottom >= screenRows) {
    out += "\x1b[H\x1b[2J";
    return;
  }
  // Each row needs its own position, as 2K clears just the row the cursor is on. With top below
  // bottom on the screen no row is cleared, though the attribute is still reset.
  for (int row = top; row <= bottom; ++row) {
    appendPosition(out, row, 1);
    out += "\x1b[2K";
  }
}

void appendScrollUp(std::string& out, int top, int bottom) {
  out += "\x1b[";
  appendNumber(out, top);
  out += ';';
  appendNumber(out, bottom);
  out += 'r';
  // Setting the region moves the cursor, so it is placed on the bottom margin only afterwards.
  appendPosition(out, bottom, 1);
  // The literal is split because D is a hex digit and would otherwise be read as part of the \x1b
  // escape.
  out +=
      "\x1b"
      "D";          // index at the bottom margin scrolls the region alone
  out += "\x1b[r";  // whole screen again
}

void appendCursor(std::string& out, CursorPosition position, bool visible) {
  appendPosition(out, position.row, position.column);
  out += visible ? kShowCursor : kHideCursor;
}

std::optional<CursorPosition> parseCursorReport(std::string_view input) {
  for (std::size_t start = input.find("\x1b["); start != std::string_view::npos;
       start = input.find("\x1b[", start + 1)) {
    const char* first = input.data() + start + 2;
    const char* last = input.data() + input.size();
    int row = 0;
    int column = 0;
    const auto rowEnd = std::from_chars(first, last, row);
    if (rowEnd.ec != std::errc{} || rowEnd.ptr == last || *rowEnd.ptr != ';') continue;
    const auto columnEnd = std::from_chars(rowEnd.ptr + 1, last, column);
    if (columnEnd.ec != std::errc{} || columnEnd.ptr == last || *columnEnd.ptr != 'R') continue;
    if (row < 1 || column < 1) continue;
    return CursorPosition{row, column};
  }
  return std::nullopt;
}

}  // namespace tolvy::text
