/*
 * Starts programs and waits for them, and changes signal handling for a while: setBreakCheckingOff
 * and holdEndSignals save the earlier state when given true and put it back when given false.
 */
#pragma once

#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace tolvy::host {

class PosixSystem final : public System {
 public:
  PosixSystem();
  const std::vector<std::string>& environment() override;
  DosError runProgram(std::string_view path, const std::vector<std::string>& arguments) override;
  void setBreakCheckingOff(bool off) override;
  void holdEndSignals(bool hold) override;
  void reportOutcome(std::string_view line) override;

 private:
  int outcomeFd_ = -1;  // from TOLVY_OUTCOME_FD, where a launcher set it
  struct sigaction userInterrupt_ {};
  bool interruptSaved_ = false;
  // Holds the whole earlier mask, so signals blocked before the hold stay blocked after it.
  sigset_t maskBeforeHold_{};
  bool endSignalsHeld_ = false;
  std::optional<std::vector<std::string>> environment_;  // read at the first call
};

}  // namespace tolvy::host
