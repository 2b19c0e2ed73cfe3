#pragma once

#include <termios.h>

#include <chrono>
#include <string_view>

#include "host/door_host.h"
#include "host/posix/door/end_signals.h"

namespace tolvy::host {

/// Drops what was typed on the descriptor before now, as DoorHost::dropTypedKeys says.
void dropTypedKeysOn(int fd);

/// Waits at most `pause` for a key on the descriptor, as DoorHost::waitForKey says.
KeyWaitEnd waitForKeyOn(int fd, std::chrono::milliseconds pause, ConnectionRules& rules,
                        EndSignals& signals);

/// The next signal that ends the launcher, as DoorHost::takeEndSignal gives it: Ctrl-C
/// (SIGINT) is taken and goes no further.
int takeEndingSignal(EndSignals& signals);

/// Sends the bytes, waiting for a slow reader at most a few seconds.
DoorStatus sendAll(int fd, std::string_view bytes);

/// A terminal that echoes no key for as long as this lives, its mode given back afterwards;
/// nothing for a descriptor that is no terminal.
class QuietTerminal {
 public:
  explicit QuietTerminal(int fd);
  ~QuietTerminal();
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;

 private:
  int fd_;
  termios mode_{};
  bool saved_;
};

}  // namespace tolvy::host
