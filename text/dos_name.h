#pragma once

// The DOS rules for one part of a name, and the pieces of a full path, shared by the name
// rules of the run time and by the hosts' mapping of DOS names onto host names. Bytes only:
// no locale is consulted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/ascii_case.h"

namespace tolvy::text {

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

/// The parts of a path between its separators, empty ones included ("A\\B" gives "A", "",
/// "B").
inline std::vector<std::string_view> splitComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !isNameSeparator(path[i])) continue;
    components.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return components;
}

/// The rest of path after prefix and one separator, when path begins with the prefix's
/// components; a slash and a backslash separate alike. Nothing for an empty prefix.
inline std::optional<std::string_view> afterPrefix(std::string_view path, std::string_view prefix) {
  if (prefix.empty() || path.size() <= prefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const bool bothSeparators = isNameSeparator(path[i]) && isNameSeparator(prefix[i]);
    if (path[i] != prefix[i] && !bothSeparators) return std::nullopt;
  }
  if (!isNameSeparator(path[prefix.size()])) return std::nullopt;
  return path.substr(prefix.size() + 1);
}

/// What follows the last separator of a full path.
inline std::string_view lastComponent(std::string_view fullPath) {
  std::size_t start = fullPath.size();
  while (start > 0 && !isNameSeparator(fullPath[start - 1])) --start;
  return fullPath.substr(start);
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

/// The name of a directory made for one run's private copy of a drop file: "TV", then nine
/// of the 36 digits and capitals drawn from the number, the dot of an 8.3 name after the
/// sixth ("TV000000.000" for 0, "TVZ00000.000" for 35). Upper case, so that no entry can match
/// tolvy's upper-cased name more exactly; 36^9 names, more than any local user can fill.
inline std::string privateCopyName(std::uint64_t draw) {
  constexpr std::string_view kSymbols = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = "TV";
  for (int i = 0; i < 9; ++i) {
    if (i == 6) name += '.';
    name += kSymbols[draw % kSymbols.size()];
    draw /= kSymbols.size();
  }
  return name;
}

}  // namespace tolvy::text
