#include "runtime/interpreter/builtin_interpreter.h"

#include <optional>
#include <string>
#include <vector>

#include "runtime/console/teletype.h"
#include "runtime/files/file_entries.h"
#include "runtime/files/file_names.h"
#include "text/ascii_case.h"

namespace tolvy {
namespace {

constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kAccessDenied = "Access denied";
constexpr std::string_view kRenameFailed = "Duplicate file name or file not found";
constexpr std::string_view kBadCommand = "Bad command or file name";
constexpr std::string_view kWriteFault = "Write fault error writing drive ";

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of the line leave i equal to start, and no empty word is added.
    if (i > start) found.push_back(line.substr(start, i - start));
  }
  return found;
}

void say(RunState& run, std::string_view message) {
  std::string line(message);
  line += "\r\n";
  writeThroughDos(run.console, line);
}

// A name the rules refuse, or a device, is as good as missing to the interpreter.
void deleteCommand(RunState& run, std::string_view name) {
  const std::optional<FullPath> path = fullPathIfValid(run.host.directory, name);
  if (!path || path->device) {
    say(run, kFileNotFound);
    return;
  }
  const host::DosError removed = run.host.directory.remove(path->path);
  if (removed == host::DosError::accessDenied) {
    say(run, kAccessDenied);
  } else if (removed != host::DosError::none) {
    // Any error but a denied access ends in this one message, whatever the directory's reason.
    say(run, kFileNotFound);
  }
}

// A rename that is done but whose directory could not be written out is a failed write to
// the disk, not a missing file: shown as the critical-error handler words a write fault, with
// no question to answer, since the rename stands and nobody may be there to answer it.
void renameCommand(RunState& run, std::string_view from, std::string_view to) {
  switch (renameFile(run.host.directory, from, to)) {
    case Renamed::done:
      return;
    case Renamed::unsynced: {
      run.unsyncedRename = true;
      std::string message(kWriteFault);
      message += run.host.directory.currentDrive();
      say(run, message);
      return;
    }
    case Renamed::refused:
      say(run, kRenameFailed);
      return;
  }
}

}  // namespace

void runBuiltinCommand(RunState& run, std::string_view commandLine) {
  const std::vector<std::string_view> parts = words(commandLine);
  if (parts.empty()) return;
  if (text::equalsFolded(parts[0], "del")) {
    deleteCommand(run, parts.size() > 1 ? parts[1] : std::string_view());
  } else if (text::equalsFolded(parts[0], "ren")) {
    // A missing name is passed on as an empty one, and words past the second name are ignored:
    // "ren A B C" asks for A to become B.
    renameCommand(run, parts.size() > 1 ? parts[1] : std::string_view(),
                  parts.size() > 2 ? parts[2] : std::string_view());
  } else {
    say(run, kBadCommand);
  }
}

}  // namespace tolvy
