#pragma once

// How the end-to-end tests run the real program: on a board directory of their own, with the
// drop files of real boards from tests/fixtures/.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/binary_run.h"

namespace tolvy::testing {

/// The bytes of a file under tests/fixtures/ ("ledgers/sysop.dat"); nothing when it is missing.
inline std::optional<std::string> fixtureFile(std::string_view name) {
  std::ifstream in(std::string(TOLVY_SOURCE_DIR) + "/tests/fixtures/" + std::string(name),
                   std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// A real board's drop file from tests/fixtures/doorsys/.
inline std::string fixture(std::string_view name) {
  return fixtureFile("doorsys/" + std::string(name)).value_or("");
}

/// The names of the real boards' drop files, sorted.
inline std::vector<std::string> realBoardFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TOLVY_SOURCE_DIR) +
                                                               "/tests/fixtures/doorsys")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::string> plainEnvironment(std::vector<std::string> extra = {}) {
  std::vector<std::string> environment = currentEnvironmentWithout({"COMSPEC", "NO87"});
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

inline RunResult runTolvy(const TempDirectory& board, std::vector<std::string> arguments,
                          std::vector<std::string> environment = plainEnvironment()) {
  return runBinary(TOLVY_BINARY, board.path(),
                   {.arguments = std::move(arguments), .environment = std::move(environment)});
}
}  // namespace tolvy::testing
