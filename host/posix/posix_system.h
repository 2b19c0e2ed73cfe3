#pragma once

#include <signal.h>

#include "host/host.h"

namespace tolvy::host {

class PosixSystem final : public System {
 public:
  PosixSystem();
  std::vector<std::string> environment() override;
  DosError runProgram(std::string_view path, const std::vector<std::string>& arguments) override;
  void setBreakCheckingOff(bool off) override;
  void holdEndSignals(bool hold) override;

 private:
  struct sigaction userInterrupt_ {};
  bool interruptSaved_ = false;
  sigset_t maskBeforeHold_{};
  bool endSignalsHeld_ = false;
};

}  // namespace tolvy::host
