/*
 * Builds throwaway boards on disk and runs the real launcher against them. A DoorBoard starts with
 * an empty ledger and a private copy area; tests add drop files under the nodes' directory, call
 * run, then read back the log, the ledger and whatever is left in the copy area. Each run gets
 * this process's environment, cleaned and with TMPDIR pointed at the copy area, so nothing set
 * outside decides where copies go.
 */
#include "tests/launcher/posix/door_board.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvy::testing {

std::string fixture(std::string_view name) {
  std::ifstream in(std::string(TOLVY_SOURCE_DIR) + "/tests/fixtures/doorsys/" + std::string(name),
                   std::ios::binary);
  // Throwing keeps a misspelt name from passing as an empty drop file.
  if (!in) throw std::runtime_error("no fixture " + std::string(name));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string withLineFeedsAlone(std::string bytes) {
  std::string result;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only a CR directly before an LF goes: "a\r\nb\rc" becomes "a\nb\rc".
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    result += bytes[i];
  }
  return result;
}

std::vector<std::string> doorEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> without{"COMSPEC", "NO87", "TMPDIR", "TOLVY_OUTCOME_FD"};
  // An entry "TMPDIR=/x" yields the name "TMPDIR", so the inherited value is removed before the
  // new one is appended and the variable does not appear twice.
  for (const std::string& entry : extra) without.push_back(entry.substr(0, entry.find('=')));
  std::vector<std::string> environment = currentEnvironmentWithout(without);
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

DoorBoard::DoorBoard() {
  ledger_.writeFile("tolvy.dat", "");
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string, and it
  // holds the real path afterwards.
  std::string pattern = "/tmp/TVXXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  copyArea_ = pattern;
}

DoorBoard::~DoorBoard() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(copyArea_, ignored);
}

std::string DoorBoard::pathOf(std::string_view relative) const {
  return nodes_.pathOf(relative);
}

void DoorBoard::writeDropFile(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path path = pathOf(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, as the stream then stays in its failed state.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> DoorBoard::logLines() const {
  std::vector<std::string> lines;
  // A log that was not written counts as no lines.
  std::istringstream log(ledger_.readFile("tolvy-door.log").value_or(""));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> DoorBoard::copiesLeft() const {
  std::vector<std::string> names;
  // Directories are listed as well as files, so an emptied copy directory left behind still shows
  // up.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(copyArea_)) {
    names.push_back(entry.path().string());
  }
  return names;
}

std::vector<std::string> DoorBoard::boardOptions() const {
  return {"--dir", ledger_.path(), "--log", logPath()};
}

std::vector<std::string> DoorBoard::environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> all{"TMPDIR=" + copyArea_};
  all.insert(all.end(), extra.begin(), extra.end());
  return doorEnvironment(all);
}

RunResult DoorBoard::run(std::vector<std::string> arguments,
                         const std::vector<std::string>& extraEnvironment) const {
  std::vector<std::string> all = boardOptions();
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runBinary(TOLVY_DOOR_BINARY, nodes_.path(),
                   {.arguments = std::move(all), .environment = environment(extraEnvironment)});
}

}  // namespace tolvy::testing
