#pragma once

// A board as the launcher's tests set it up: a ledger directory, node directories with
// drop files, a log, and a TMPDIR of their own for the launcher's private copies.
//
//   DoorBoard board;
//   board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52.sys"));
//   const RunResult result = board.run({"--no-wait", board.pathOf("node1/DOOR.SYS")});
//   EXPECT_EQ(result.exitCode, 0);
//   EXPECT_EQ(board.logLines().size(), 1u);

#include <string>
#include <string_view>
#include <vector>

#include "tests/launcher/door_log.h"
#include "tests/support/binary_run.h"

namespace tolvy::testing {

/// The bytes of a real board's drop file from tests/fixtures/doorsys/.
std::string fixture(std::string_view name);

/// The bytes as a board writing LF alone would have written them.
std::string withLineFeedsAlone(std::string bytes);

/// The environment of a board's door: this process's, without the variables the runs
/// would otherwise pick up, and with those given in place of its own.
std::vector<std::string> doorEnvironment(const std::vector<std::string>& extra = {});

class DoorBoard {
 public:
  DoorBoard();
  ~DoorBoard();
  DoorBoard(const DoorBoard&) = delete;
  DoorBoard& operator=(const DoorBoard&) = delete;

  /// The ledger directory, with an empty tolvy.dat to begin with.
  const TempDirectory& ledger() const { return ledger_; }
  /// A path under the nodes' directory; writeDropFile makes the directories on the way.
  std::string pathOf(std::string_view relative) const;
  void writeDropFile(std::string_view relative, std::string_view bytes) const;
  std::string logPath() const { return ledger_.pathOf("tolvy-door.log"); }
  std::vector<std::string> logLines() const;
  /// What the launcher left in its TMPDIR: nothing, once a run is over.
  std::vector<std::string> copiesLeft() const;
  const std::string& copyArea() const { return copyArea_; }

  /// Runs tolvy-door from the nodes' directory with --dir and --log for this board, then
  /// the arguments given.
  RunResult run(std::vector<std::string> arguments,
                const std::vector<std::string>& extraEnvironment = {}) const;
  /// The options that point a run at this board.
  std::vector<std::string> boardOptions() const;
  std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

 private:
  TempDirectory ledger_;
  TempDirectory nodes_;
  std::string copyArea_;  // a short path of DOS names, as the launcher takes a TMPDIR
};

}  // namespace tolvy::testing
