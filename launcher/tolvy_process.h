#pragma once

#include <signal.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvy::launcher {

/// The signals a board ends a door with: hang-up, termination, interrupt and quit. Held
/// from the launcher's start, so none can end it before the copy is made or after it is
/// removed; while tolvy runs each is passed on to it, and the launcher waits for it to end
/// (tolvy holds them itself while it swaps the ledger).
class EndSignals {
 public:
  EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  /// The signal mask the launcher was started with, for tolvy.
  const sigset_t& startMask() const { return startMask_; }
  /// From now on each signal goes on to the child.
  void passOnTo(pid_t child);
  /// Holds them again, the child gone.
  void hold();
  /// Ends the launcher by the signal that ended tolvy; the exit status 128 + signal when
  /// that signal does not end a process.
  [[noreturn]] void endBy(int signal);

 private:
  sigset_t held_{};
  sigset_t startMask_{};
};

/// How to start tolvy.
struct TolvyStart {
  std::string program;  // a path, or a name looked for in PATH
  std::string directory;
  std::string dropFile;
  std::optional<std::string> comspec;
  bool noWait = false;
};

/// How tolvy ended.
struct TolvyEnd {
  int exitStatus = -1;                 // when it exited
  int signal = 0;                      // the signal that ended it, 0 when it exited
  std::optional<std::string> outcome;  // the last line it handed over
};

/// The tolvy installed beside this program, else "tolvy" for a search of PATH.
std::string tolvyProgram();

/// The environment tolvy runs with: this one without COMSPEC (unless one is given) and
/// with the outcome descriptor named.
std::vector<std::string> tolvyEnvironment(const std::vector<std::string>& current,
                                          const std::optional<std::string>& comspec, int outcomeFd);

/// Runs tolvy with the board's standard handles and waits for it. Throws LaunchError when
/// it cannot be started.
TolvyEnd runTolvy(const TolvyStart& start, EndSignals& signals);

}  // namespace tolvy::launcher
