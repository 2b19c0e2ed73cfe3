#include "host/win32/win32_text.h"

#include <windows.h>

namespace tolvy::host {
namespace {

std::wstring wideFrom(unsigned codePage, DWORD flags, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring text(bytes.size(), L'\0');  // one character per byte in these code pages
  const int made = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, text.data(),
                                         static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(made > 0 ? made : 0));
  return text;
}

}  // namespace

std::wstring wideFromOem(std::string_view bytes) {
  return wideFrom(CP_OEMCP, 0, bytes);
}

std::string oemFromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // A system whose OEM code page is UTF-8 (or GB18030) refuses any other flag and would give
  // every text back empty.
  const UINT codePage = ::GetOEMCP();
  const DWORD flags = codePage == CP_UTF8 || codePage == 54936 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int needed =
      ::WideCharToMultiByte(CP_OEMCP, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  const int made = ::WideCharToMultiByte(CP_OEMCP, flags, text.data(), size, bytes.data(), needed,
                                         nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(made > 0 ? made : 0));
  return bytes;
}

std::wstring glyphsOf(std::string_view bytes) {
  std::wstring glyphs = wideFrom(437, MB_USEGLYPHCHARS, bytes);
  // The character generator draws byte 0 as a blank; the code page leaves it NUL.
  for (wchar_t& glyph : glyphs) {
    if (glyph == L'\0') glyph = L' ';
  }
  return glyphs;
}

}  // namespace tolvy::host
