/*
 * Runs the ledger tool once for all the bulletin files and turns what came of it into warning
 * lines for the log. A tool that cannot be started yields one warning and nothing more. Otherwise
 * a time-out or a signal is reported first, and the tool's own error lines follow unless its exit
 * status is 0. The file names stand in for those lines when nothing else explains the failure.
 */
#include "launcher/bulletin.h"

#include <string_view>

#include "launcher/run_log.h"

namespace tolvy::launcher {
namespace {

constexpr std::string_view kToolStart = "tolvy-ledger: ";
// tolvy-ledger says one thing a line; a few are enough for the log.
constexpr std::size_t kMostWarnings = 8;

// tolvy-ledger's own lines, its name taken off: each names the file it could not write.
std::vector<std::string> toolLines(std::string_view output) {
  std::vector<std::string> lines;
  // Blank lines do not count towards the limit, since nothing is pushed for them. Output without a
  // final line end still gives its last line, after which the view is empty and the loop stops.
  while (!output.empty() && lines.size() < kMostWarnings) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    // The carriage return goes first, so that a line holding nothing else counts as empty below.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kToolStart)) line.remove_prefix(kToolStart.size());
    if (!line.empty()) lines.push_back(fittedMessage("bulletin: ", line, "", kLongestWarning));
  }
  return lines;
}

std::string namesOf(const std::vector<std::string>& files) {
  std::string names;
  for (const std::string& file : files) {
    if (!names.empty()) names += ' ';
    names += file;
  }
  return names;
}

}  // namespace

std::vector<std::string> writeBulletins(host::TolvyProcess& process, host::EndingSignals& signals,
                                        const std::string& directory,
                                        const std::vector<std::string>& paths) {
  host::ToolStart start{.program = process.ledgerProgram(),
                        .arguments = {"--dir", directory, "bulletin"},
                        .timeLimit = kBulletinTime};
  start.arguments.insert(start.arguments.end(), paths.begin(), paths.end());

  const host::DoorResult<host::ToolEnd> ran = process.runTool(start);
  if (!ran.ok()) {
    return {launchMessage("cannot start", ran.failure().path,
                          failureReason(ran.failure()) + "; no bulletin written", kLongestWarning)};
  }
  const host::ToolEnd& end = ran.value();
  std::vector<std::string> warnings;
  if (end.timedOut) {
    warnings.push_back(fittedMessage("bulletin: tolvy-ledger took over " +
                                         std::to_string(kBulletinTime.count()) +
                                         " seconds and was ended, writing ",
                                     namesOf(paths), "", kLongestWarning));
  } else if (end.signal != 0) {
    warnings.push_back(fittedMessage(
        "bulletin: tolvy-ledger was ended by " + signals.signalName(end.signal) + ", writing ",
        namesOf(paths), "", kLongestWarning));
  }
  // A warning about a time-out or a signal is still returned here, even with status 0.
  if (end.exitStatus == 0) return warnings;
  std::vector<std::string> said = toolLines(end.errorOutput);
  // Without this, a failing status with no output would leave no trace in the log.
  if (said.empty() && !end.timedOut && end.signal == 0) {
    said.push_back(fittedMessage(
        "bulletin: tolvy-ledger ended with exit status " + std::to_string(end.exitStatus) + ": ",
        namesOf(paths), "", kLongestWarning));
  }
  warnings.insert(warnings.end(), said.begin(), said.end());
  return warnings;
}

}  // namespace tolvy::launcher
