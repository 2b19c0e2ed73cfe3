#pragma once

// Text between the program's bytes and Windows' UTF-16: names, the command line and the
// environment in the OEM code page, as DOS saw them; screen cells in code page 437.

#include <string>
#include <string_view>

namespace tolvy::host {

/// The OEM code page's characters for the bytes.
std::wstring wideFromOem(std::string_view bytes);

/// The OEM code page's bytes for the text; a character it lacks becomes "?", never a
/// look-alike, so that no name answers to another one's spelling.
std::string oemFromWide(std::wstring_view text);

/// The characters code page 437 shows for the bytes, control bytes as their glyphs.
std::wstring glyphsOf(std::string_view bytes);

}  // namespace tolvy::host
