#include "runtime/interpreter/builtin_interpreter.h"

#include <optional>
#include <string>
#include <vector>

#include "host/ascii_case.h"
#include "runtime/console/teletype.h"
#include "runtime/files/file_names.h"

namespace tolvy {
namespace {

constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kRenameFailed = "Duplicate file name or file not found";
constexpr std::string_view kBadCommand = "Bad command or file name";

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) found.push_back(line.substr(start, i - start));
  }
  return found;
}

bool sameWord(std::string_view word, std::string_view lowerCase) {
  if (word.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (host::lowerAscii(word[i]) != lowerCase[i]) return false;
  }
  return true;
}

void say(RunState& run, std::string_view message) {
  std::string line(message);
  line += "\r\n";
  writeThroughDos(run.console, line);
}

// A name the rules refuse, or a device, is as good as missing to the interpreter.
std::optional<std::string> filePath(RunState& run, std::string_view name) {
  std::optional<FullPath> path = fullPathIfValid(run.host.directory, name);
  if (!path || path->device) return std::nullopt;
  return std::move(path->path);
}

void deleteFile(RunState& run, std::string_view name) {
  const std::optional<std::string> path = filePath(run, name);
  if (!path || run.host.directory.remove(*path) != host::DosError::none) say(run, kFileNotFound);
}

void renameFile(RunState& run, std::string_view from, std::string_view to) {
  const std::optional<std::string> source = filePath(run, from);
  const std::optional<std::string> target = filePath(run, to);
  if (!source || !target || run.host.directory.rename(*source, *target) != host::DosError::none) {
    say(run, kRenameFailed);
  }
}

}  // namespace

void runBuiltinCommand(RunState& run, std::string_view commandLine) {
  const std::vector<std::string_view> parts = words(commandLine);
  if (parts.empty()) return;
  if (sameWord(parts[0], "del")) {
    deleteFile(run, parts.size() > 1 ? parts[1] : std::string_view());
  } else if (sameWord(parts[0], "ren")) {
    renameFile(run, parts.size() > 1 ? parts[1] : std::string_view(),
               parts.size() > 2 ? parts[2] : std::string_view());
  } else {
    say(run, kBadCommand);
  }
}

}  // namespace tolvy
