#pragma once

// A door host in memory, for the steps of a run that the real binaries cannot reach: one
// drop file, a ledger directory, a scripted tolvy, and a record of what the run wrote.
// Everything the launcher asks of it is answered as a healthy system would, unless a test
// sets it otherwise.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/door_host.h"

namespace tolvy::testing {

class FakeDoorHost final : public host::DoorHost {
 public:
  std::map<std::string, std::string> files;  // board files by path
  host::TolvyEnd tolvyEnds{.exitStatus = 0, .outcome = "report .5 2 ledger=replaced"};
  /// What tolvy writes on a connection, sent through the connection's rules.
  std::string tolvyWrites;
  /// Called at the start of readBoardFile, to throw what the real system's allocation might.
  std::function<void()> beforeRead;
  int pendingSignal = 0;
  host::ConnectionRoute route = host::ConnectionRoute::terminal;

  std::vector<std::string> logLines;
  std::string standardError;
  std::string sentToCaller;
  int tolvyRuns = 0;
  bool copyLeft = false;
  int keyWaits = 0;                             // waits for the hold's key
  int keyDrops = 0;                             // calls of dropTypedKeys
  std::size_t sentAtKeyDrop = 0;                // bytes sent to the caller when the last drop came
  std::size_t sentAtKeyWait = 0;                // and when the last wait began
  std::vector<host::TolvyStart> starts;         // how each tolvy was started
  std::optional<host::DoorFailure> startFails;  // what keeps tolvy from starting, if anything
  host::HandleKind standardInput = host::HandleKind::terminal;
  host::HandleKind standardOutput = host::HandleKind::terminal;
  host::HandleKind connectionHandle = host::HandleKind::pipe;  // what the socket is
  std::size_t logLinesAtKeyWait = 0;  // log lines written when the last wait began
  bool copyLeftAtKeyWait = false;     // whether the copy was still there then
  int endedBySignal = 0;
  std::vector<host::ToolStart> toolStarts;  // how each tolvy-ledger was started
  /// How tolvy-ledger ends, or what keeps it from starting.
  host::DoorResult<host::ToolEnd> toolEnds = host::ToolEnd{0, 0, false, ""};
  int signalDuringTool = 0;  // an ending signal that comes while tolvy-ledger runs

  // BoardFiles
  bool runsPrivileged() override { return false; }
  std::string absolutePath(std::string_view path) override { return std::string(path); }
  std::string resolvedPath(std::string_view base, std::string_view name) override {
    if (name.starts_with('/') || base == ".") return std::string(name);
    return std::string(base) + "/" + std::string(name);
  }
  host::DoorResult<host::BoardFile> readBoardFile(std::string_view path,
                                                  const host::BoardFileChecks&) override {
    if (beforeRead) beforeRead();
    const auto found = files.find(std::string(path));
    if (found == files.end()) {
      return host::DoorFailure{host::Refusal::missing, std::string(path),
                               "No such file or directory"};
    }
    return host::BoardFile{found->second, std::string(path)};
  }
  host::DoorStatus checkRegularFile(std::string_view) override { return std::nullopt; }
  host::DoorResult<std::vector<std::string>> directoryEntries(std::string_view) override {
    return std::vector<std::string>{};
  }
  host::DoorResult<host::DirectoryFacts> ledgerDirectory(std::string_view) override {
    return host::DirectoryFacts{};
  }
  host::DoorResult<std::string> makePrivateCopy(std::string_view, std::string_view) override {
    copyLeft = true;
    return std::string("/tmp/TVABCDEF.GHI/DOOR.SYS");
  }
  void removePrivateCopy() override { copyLeft = false; }

  // CallerConnection
  host::HandleKind standardHandle(int which) override {
    return which == 0 ? standardInput : standardOutput;
  }
  host::HandleKind connectionKind(host::Connection) override { return connectionHandle; }
  std::string connectionName(host::Connection connection) override {
    return "handle " + std::to_string(connection);
  }
  host::ConnectionRoute connectionRoute() override { return route; }
  host::DoorStatus sendToCaller(std::optional<host::Connection>, std::string_view bytes) override {
    sentToCaller += bytes;
    return std::nullopt;
  }
  void dropTypedKeys(std::optional<host::Connection>) override {
    ++keyDrops;
    sentAtKeyDrop = sentToCaller.size();
  }
  host::KeyWaitEnd waitForKey(std::optional<host::Connection>, std::chrono::milliseconds,
                              host::ConnectionRules&) override {
    ++keyWaits;
    sentAtKeyWait = sentToCaller.size();
    logLinesAtKeyWait = logLines.size();
    copyLeftAtKeyWait = copyLeft;
    return host::KeyWaitEnd::key;
  }

  // TolvyProcess
  std::vector<std::string> environment() override { return {"PATH=/usr/bin"}; }
  std::string tolvyProgram() override { return "tolvy"; }
  std::string ledgerProgram() override { return "tolvy-ledger"; }
  host::DoorResult<host::TolvyEnd> runTolvy(const host::TolvyStart& start) override {
    starts.push_back(start);
    if (startFails) return *startFails;
    ++tolvyRuns;
    return tolvyEnds;
  }
  host::DoorResult<host::TolvyEnd> runTolvyOnConnection(const host::TolvyStart& start,
                                                        host::Connection,
                                                        host::ConnectionRules& rules) override {
    std::string bytes;
    rules.toCaller(tolvyWrites, bytes);
    sentToCaller += bytes;
    return runTolvy(start);
  }
  host::DoorResult<host::ToolEnd> runTool(const host::ToolStart& start) override {
    toolStarts.push_back(start);
    if (signalDuringTool != 0) pendingSignal = std::exchange(signalDuringTool, 0);
    return toolEnds;
  }

  // RunLog
  std::string localTime() override { return "2026-01-05T14:03:22+01:00"; }
  host::DoorResult<host::LogFile> openLog(std::string_view) override { return host::LogFile{0}; }
  host::DoorStatus appendLog(host::LogFile, std::string_view line) override {
    logLines.emplace_back(line);
    return std::nullopt;
  }
  void writeStandardError(std::string_view text) override { standardError += text; }
  void writeStandardOutput(std::string_view) override {}

  // EndingSignals
  int takeEndSignal() override { return std::exchange(pendingSignal, 0); }
  std::string signalName(int signal) override { return "signal " + std::to_string(signal); }
  /// Recorded, then thrown as the one thing a test can catch, since the real one never returns.
  [[noreturn]] void endBy(int signal) override {
    endedBySignal = signal;
    throw EndedBySignal{};
  }
  struct EndedBySignal {};
};

}  // namespace tolvy::testing
