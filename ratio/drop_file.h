#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runtime/files/text_files.h"

namespace tolvy::ratio {

/// Lines 1 to 150 of the drop file; entry k is line k, empty when the file lacks it.
struct LineTable {
  static constexpr int kSize = 150;
  std::array<std::string, kSize + 1> entries{};  // entry 0 unused
  const std::string& operator[](int line) const { return entries[static_cast<std::size_t>(line)]; }
};

struct CallerFigures {
  std::string userName;
  float calls = 0;
  float messages = 0;
};

std::string dropFilePath(std::string_view commandTail);
LineTable readDropFile(TextFiles& files, std::string_view path);
CallerFigures pickCallerFigures(const LineTable& lines);

}  // namespace tolvy::ratio
