#pragma once

// The board's side of a telnet caller, as WWIV or Magicka have it: the caller connects to a
// listening socket on 127.0.0.1, the board accepts and starts the door with the accepted
// socket inherited, its number on the command line or in DOOR32.SYS. The test is the caller.
//
//   SocketCaller caller;
//   DoorProcess door(TOLVY_DOOR_BINARY, directory,
//                    {"--socket", std::to_string(SocketCaller::kDoorDescriptor), "door.sys"},
//                    environment, caller.boardEnd());
//   const std::string screen = caller.receiveUntil(launcher::kHoldPrompt);
//   caller.send("x");
//   EXPECT_EQ(door.waitForExit(), 0);

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/binary_run.h"

namespace tolvy::testing {

class SocketCaller {
 public:
  /// The descriptor number the door is given the board's end as.
  static constexpr int kDoorDescriptor = 5;

  SocketCaller();
  ~SocketCaller();
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  /// The socket the board accepted, which the door inherits.
  int boardEnd() const { return board_; }
  /// The board lets go of its end once the door has it, as a board that forks does.
  void closeBoardEnd();
  /// What the caller has received so far and goes on receiving, until the bytes end with
  /// `text` or the connection ends or the timeout passes.
  std::string receiveUntil(std::string_view text,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Everything received until the door ends the connection (or the timeout passes).
  std::string receiveToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void send(std::string_view bytes);
  /// The caller hangs up.
  void hangUp();

 private:
  bool receiveSome(std::chrono::milliseconds timeout);

  int caller_ = -1;
  int board_ = -1;
  std::string received_;
};

/// A program started in the background with a descriptor of the board's handed to it as
/// SocketCaller::kDoorDescriptor (when given); standard input the null device, standard
/// output and error into files, as a board's daemon console would take them.
class DoorProcess {
 public:
  DoorProcess(const std::string& program, const std::string& directory,
              const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, std::optional<int> inherited);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t pid() const { return pid_; }
  /// The exit status, or 128 plus the signal that ended it; nothing when the timeout passed.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool running();
  std::string standardOutput() const;
  std::string standardError() const;

 private:
  TempDirectory capture_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

/// What the program writes to a pseudo-terminal of 80 by 25 as the launcher makes it (no
/// echo, no signal keys), read to the end, with standard input from the null device when
/// asked: the bytes a caller's screen is given.
std::string bytesOnPseudoTerminal(const std::string& program, const std::string& directory,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment,
                                  bool inputFromNullDevice);

}  // namespace tolvy::testing
