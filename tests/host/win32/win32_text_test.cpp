#include "host/win32/win32_text.h"

#include <gtest/gtest.h>

#include <string>

#include "text/terminal_sequences.h"

namespace tolvy::host {
namespace {

// The one UTF-16 unit of a UTF-8 glyph; code page 437 has none beyond the first plane.
wchar_t unitOf(std::string_view utf8) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.size() == 1) return byte(0);
  if (utf8.size() == 2) return static_cast<wchar_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
  return static_cast<wchar_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) |
                              (byte(2) & 0x3F));
}

TEST(GlyphsOf, ShowsEveryByteAsTheTerminalMirrorDoes) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::wstring glyphs = glyphsOf(std::string(1, static_cast<char>(byte)));
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0], unitOf(text::glyphOf(static_cast<unsigned char>(byte))));
  }
}

TEST(OemText, RoundTripsTheOemPage) {
  EXPECT_EQ(oemFromWide(wideFromOem("M\x81LLER.DAT")), "M\x81LLER.DAT");
}

TEST(OemText, NeverFindsALookAlike) {
  // A letter the page lacks does not become a plain one that another name might have.
  EXPECT_EQ(oemFromWide(L"\x0100"), "?");
}

}  // namespace
}  // namespace tolvy::host
