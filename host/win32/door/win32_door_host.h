/*
 * Declares the Windows host that the launcher drives through the DoorHost interface, and the guard
 * that keeps Winsock started while that host exists. One object serves board files, the caller's
 * connection, child programs, logs and ending events, because these share state: the links, the
 * private copy and the event store outlast a single call. Handles are looked up by their value,
 * and logs by their position.
 */
#pragma once

#include <winsock2.h>

#include <memory>
#include <string>
#include <vector>

#include "host/door_host.h"
#include "host/win32/door/caller_link.h"
#include "host/win32/door/end_events.h"
#include "host/win32/door/owned_handle.h"
#include "host/win32/door/private_copy.h"

namespace tolvy::host {

/// Winsock for the process's lifetime, so that an inherited socket can be used.
class Winsock {
 public:
  Winsock();
  ~Winsock();
  // A copy would call WSACleanup a second time for a single start.
  Winsock(const Winsock&) = delete;
  Winsock& operator=(const Winsock&) = delete;

 private:
  // False when WSAStartup failed. The failure is not reported from here; it just leaves the
  // destructor nothing to undo.
  bool started_;
};

/// The door host of Windows.
class Win32DoorHost final : public DoorHost {
 public:
  Win32DoorHost();
  ~Win32DoorHost() override;

  // BoardFiles
  bool runsPrivileged() override;
  std::string absolutePath(std::string_view path) override;
  std::string resolvedPath(std::string_view base, std::string_view name) override;
  DoorResult<BoardFile> readBoardFile(std::string_view path,
                                      const BoardFileChecks& checks) override;
  DoorStatus checkRegularFile(std::string_view path) override;
  DoorResult<std::vector<std::string>> directoryEntries(std::string_view directory) override;
  DoorResult<DirectoryFacts> ledgerDirectory(std::string_view path) override;
  DoorResult<std::string> makePrivateCopy(std::string_view ledgerDirectory,
                                          std::string_view bytes) override;
  void removePrivateCopy() override;

  // CallerConnection
  HandleKind standardHandle(int which) override;
  HandleKind connectionKind(Connection connection) override;
  std::string connectionName(Connection connection) override;
  ConnectionRoute connectionRoute() override;
  DoorStatus sendToCaller(std::optional<Connection> connection, std::string_view bytes) override;
  void dropTypedKeys(std::optional<Connection> connection) override;
  KeyWaitEnd waitForKey(std::optional<Connection> connection, std::chrono::milliseconds pause,
                        ConnectionRules& rules) override;

  // TolvyProcess
  std::vector<std::string> environment() override;
  std::string tolvyProgram() override;
  std::string ledgerProgram() override;
  DoorResult<TolvyEnd> runTolvy(const TolvyStart& start) override;
  DoorResult<TolvyEnd> runTolvyOnConnection(const TolvyStart& start, Connection connection,
                                            ConnectionRules& rules) override;
  DoorResult<ToolEnd> runTool(const ToolStart& start) override;

  // RunLog
  std::string localTime() override;
  DoorResult<LogFile> openLog(std::string_view path) override;
  DoorStatus appendLog(LogFile log, std::string_view line) override;
  void writeStandardError(std::string_view text) override;
  void writeStandardOutput(std::string_view text) override;

  // EndingSignals
  int takeEndSignal() override;
  std::string signalName(int signal) override;
  [[noreturn]] void endBy(int signal) override;

 private:
  // The path is kept beside the handle so that a failed write can name its file.
  struct OpenLog {
    OwnedHandle handle;
    std::string path;
  };
  /// The one link to the handle, kept for the run, so that a read left outstanding and a
  /// caller found gone hold for every later call.
  CallerLink& linkTo(HANDLE handle);

  // Members are destroyed in reverse order, so the links go first and Winsock is closed last,
  // after whatever may still use a socket. Keep it the first member.
  Winsock winsock_;
  // Passed by reference to the runs and key waits, so an event that comes during one of them can
  // still be taken afterwards.
  EndEvents events_;
  PrivateCopy copy_;
  // LogFile ids are positions in this vector: entries may be added at the end, but removing or
  // reordering them would make an id mean another log.
  std::vector<OpenLog> logs_;
  // Searched in order by handle value; it grows by one link for each new handle.
  std::vector<std::unique_ptr<CallerLink>> links_;
};

}  // namespace tolvy::host
