#pragma once

#include <signal.h>

#include <string>

namespace tolvy::host {

/// Every signal that would end the launcher from outside (hang-up, termination, interrupt,
/// quit, SIGUSR1, SIGUSR2, SIGALRM and the like), and SIGCHLD, held from construction on and
/// read from a descriptor instead, so that none can come between two steps of the run: the
/// launcher passes each on to tolvy, or ends by it once its work is done. SIGPIPE and SIGXFSZ
/// are ignored, so a closed connection or a full disk shows as a failed write.
class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  /// Readable when a signal has come; -1 when the system could not give one.
  int descriptor() const { return fd_; }
  /// Why there is no descriptor (an errno value); 0 when there is one.
  int startError() const { return startError_; }
  /// The next signal that came (SIGCHLD among them), 0 when none is waiting.
  int take();
  /// The next signal that came other than SIGCHLD, a kept one first; 0 when none is waiting.
  int takeEnding();
  /// Notes a signal passed on to tolvy, which may live on after it.
  void passedOn(int signal);
  /// Keeps a signal that came once tolvy had ended, for takeEnding. The launcher ends by the
  /// first one kept.
  void keep(int signal);
  /// Keeps the signal last passed on to tolvy, which has ended by itself all the same; Ctrl-C
  /// (SIGINT), which tolvy ignores for the whole run, goes no further than tolvy.
  void keepWhatTolvyOutlived();
  /// Ends the process by the signal, as if it had never been held.
  [[noreturn]] void endBy(int signal);

 private:
  sigset_t held_{};
  int fd_ = -1;
  int startError_ = 0;
  int passedOn_ = 0;
  int kept_ = 0;
};

/// "SIGHUP", "SIGRTMIN+2"; "signal N" for a number with no name.
std::string signalName(int signal);

}  // namespace tolvy::host
