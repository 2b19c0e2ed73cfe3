#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"

namespace tolvy::testing {

struct ProgramRun {
  std::string path;
  std::vector<std::string> arguments;
};

/// The process as tests script it: an environment, programs "run", signal settings.
class FakeSystem final : public host::System {
 public:
  std::vector<std::string> environmentEntries;
  std::vector<ProgramRun> programsRun;
  host::DosError startResult = host::DosError::none;
  std::function<void(const ProgramRun&)> onRun;  // what the started program does
  bool breakCheckingOff = false;
  int breakCheckingChanges = 0;  // calls of setBreakCheckingOff
  bool endSignalsHeld = false;
  std::vector<std::string> outcomes;  // every line handed to the launcher
  bool signalsHeldAtOutcome = false;  // whether the last line came while they were held

  const std::vector<std::string>& environment() override { return environmentEntries; }
  host::DosError runProgram(std::string_view path,
                            const std::vector<std::string>& arguments) override {
    ProgramRun run{std::string(path), arguments};
    programsRun.push_back(run);
    if (startResult == host::DosError::none && onRun) onRun(run);
    return startResult;
  }
  void setBreakCheckingOff(bool off) override {
    breakCheckingOff = off;
    ++breakCheckingChanges;
  }
  void holdEndSignals(bool hold) override { endSignalsHeld = hold; }
  void reportOutcome(std::string_view line) override {
    outcomes.emplace_back(line);
    signalsHeldAtOutcome = endSignalsHeld;
  }
};

}  // namespace tolvy::testing
