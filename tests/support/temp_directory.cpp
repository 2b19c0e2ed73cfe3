// The parts of the scratch directory that are the same on every platform.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/binary_run.h"

namespace tolvy::testing {

// The overload that takes an error code reports a failure instead of throwing; an exception
// leaving a destructor would end the whole test run.
TempDirectory::~TempDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream file(pathOf(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers the open as well: writing to a stream that did not open leaves it in the
  // failed state.
  if (!file) throw std::runtime_error("cannot write " + pathOf(name));
}

std::optional<std::string> TempDirectory::readFile(std::string_view name) const {
  std::ifstream file(pathOf(name), std::ios::binary);
  // A file that cannot be opened gives nothing, an empty one an empty string, so a caller can tell
  // them apart.
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool TempDirectory::exists(std::string_view name) const {
  return std::filesystem::exists(pathOf(name));
}

std::vector<std::string> TempDirectory::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting lets a test compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tolvy::testing
