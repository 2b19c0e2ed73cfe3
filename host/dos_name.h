#pragma once

// The DOS rules for one part of a name, shared by the name rules of the run time and by
// the host's mapping of DOS names onto host names. Bytes only: no locale is consulted.

#include <optional>
#include <string>
#include <string_view>

#include "host/ascii_case.h"

namespace tolvy::host {

/// True for a byte that no DOS name may hold: a control byte, the double quote, or one of
/// + , : ; < = > [ ] |.
constexpr bool isForbiddenNameByte(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

constexpr bool isNameSeparator(char c) {
  return c == '\\' || c == '/';
}

/// The DOS form of one part of a name: letters upper-cased, eight characters of name, a dot
/// put before a ninth, three of extension and the rest dropped ("longname.text" is
/// "LONGNAME.TEX", "averylongname" is "AVERYLON.GNA"). Nothing when the rules refuse the
/// part: empty, a forbidden byte, a separator, a second dot (an inserted one counts), or
/// leading dots ("." and ".." are not names). Wildcards are kept; the caller decides on them.
inline std::optional<std::string> dosNamePart(std::string_view part) {
  if (part.empty() || part.front() == '.') return std::nullopt;
  std::string result;
  std::size_t nameLength = 0;
  std::size_t extensionLength = 0;
  bool dotted = false;
  for (const char c : part) {
    if (isForbiddenNameByte(c) || isNameSeparator(c)) return std::nullopt;
    if (c == '.') {
      if (dotted) return std::nullopt;
      dotted = true;
      result += '.';
    } else if (dotted) {
      if (extensionLength < 3) result += upperAscii(c);
      ++extensionLength;
    } else if (nameLength == 8) {
      dotted = true;
      result += '.';
      result += upperAscii(c);
      extensionLength = 1;
    } else {
      result += upperAscii(c);
      ++nameLength;
    }
  }
  return result;
}

}  // namespace tolvy::host
