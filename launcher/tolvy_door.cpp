// tolvy-door: runs tolvy for one caller of a Linux board. See doc/tolvy-door.1.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/door_options.h"
#include "launcher/drop_copy.h"
#include "launcher/launch_error.h"
#include "launcher/run_log.h"
#include "launcher/tolvy_process.h"

namespace tolvy::launcher {
namespace {

constexpr int kNormalEnd = 0;
constexpr int kFailureReport = 1;
constexpr int kNotRun = 2;

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

void checkLedgerDirectory(const std::string& directory) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) {
    raiseLaunchError("cannot use the ledger directory", directory, errno);
  }
  if (!S_ISDIR(status.st_mode))
    raiseLaunchError("cannot use the ledger directory", directory, ENOTDIR);
}

std::string signalName(int signal) {
  switch (signal) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTERM:
      return "SIGTERM";
    case SIGKILL:
      return "SIGKILL";
    default:
      return "signal " + std::to_string(signal);
  }
}

// What the swap left, as tolvy saw it afterwards: only "replaced" saved the update.
std::string unsavedSwap(std::string_view ledger) {
  if (ledger == "unchanged") {
    return "the ledger was not replaced: tolvy.dat is as it was, the update is left in tolvy.tmp";
  }
  if (ledger == "missing") {
    return "the ledger was not replaced: there is no tolvy.dat, the update is left in "
           "tolvy.tmp for the next run";
  }
  return "tolvy did not say whether the ledger was replaced";
}

// What tolvy's end means for the log and the exit status.
int describeEnd(const TolvyEnd& end, LogEntry& entry) {
  int status = kFailureReport;
  const std::string& outcome = end.outcome.value_or("");
  if (outcome == "report" || outcome.starts_with("report ")) {
    // "report 4.854369E-03 206 ledger=replaced"
    std::string_view figures = std::string_view(outcome).substr(std::string_view("report").size());
    std::string_view ledger;
    if (const std::size_t at = figures.rfind(" ledger="); at != std::string_view::npos) {
      ledger = figures.substr(at + std::string_view(" ledger=").size());
      figures = figures.substr(0, at);
    }
    if (figures.starts_with(' ')) figures.remove_prefix(1);
    entry.outcome.emplace_back("report", std::string(figures));
    if (ledger == "replaced") {
      status = kNormalEnd;
    } else {
      entry.outcome.emplace_back("failure", unsavedSwap(ledger));
    }
  } else if (outcome.starts_with("error ")) {
    // "error 11 Division by zero in module ...": the report's text after the number.
    const std::size_t text = outcome.find(' ', 6);
    entry.outcome.emplace_back("failure",
                               text == std::string::npos ? outcome : outcome.substr(text + 1));
  } else if (end.signal == 0) {
    entry.outcome.emplace_back("failure", "tolvy ended with exit status " +
                                              std::to_string(end.exitStatus) +
                                              " and said nothing of its run");
  }
  if (end.signal != 0) entry.outcome.emplace_back("signal", signalName(end.signal));
  return status;
}

int runDoor(const DoorOptions& options) {
  EndSignals signals;
  LogEntry entry;
  entry.start = std::time(nullptr);
  entry.dropFile = absolutePath(options.dropFile);
  RunLog log(options.logFile);
  int signal = 0;
  int status = kNotRun;
  try {
    const std::string dropFile = withDosLineEnds(readDropFile(options.dropFile));
    entry.caller = callerLines(dropFile);
    checkLedgerDirectory(options.directory);
    const PrivateCopy copy(dropFile);
    const TolvyEnd end = runTolvy(TolvyStart{.program = tolvyProgram(),
                                             .directory = options.directory,
                                             .dropFile = copy.path(),
                                             .comspec = options.comspec,
                                             .noWait = options.noWait},
                                  signals);
    status = describeEnd(end, entry);
    signal = end.signal;
  } catch (const LaunchError& error) {
    std::cerr << "tolvy-door: " << error.what() << '\n';
    entry.outcome.emplace_back("error", error.what());
  }
  log.append(entry);
  // The copy is gone by now; the board sees tolvy's own end.
  if (signal != 0) signals.endBy(signal);
  return status;
}

}  // namespace
}  // namespace tolvy::launcher

int main(int argc, char** argv) {
  using namespace tolvy::launcher;
  // A board that stops reading the caller's line must not end the launcher mid-way.
  ::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  DoorCommand command;
  try {
    command = parseDoorCommand(arguments);
  } catch (const UsageError& error) {
    std::cerr << "tolvy-door: " << error.what() << "\nTry 'tolvy-door --help'.\n";
    return 2;
  }
  switch (command.request) {
    case Request::help:
      std::cout << kUsageText;
      return 0;
    case Request::version:
      std::cout << "tolvy-door " TOLVY_VERSION "\n";
      return 0;
    case Request::run:
      break;
  }
  return runDoor(command.options);
}
