#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"
#include "runtime/console/console.h"
#include "runtime/failures/run_time_error.h"
#include "runtime/files/text_files.h"
#include "runtime/swap_guard.h"

namespace tolvy {

/// The end step that closes the program's channels, filled by the text files.
using ChannelSlot = void (*)(TextFiles& files, FailurePlace at);

/// Everything one run owns, from the start steps to the end steps.
struct RunState {
  explicit RunState(const host::Host& h)
      : host(h),
        console(h.terminal),
        files(h.files, h.directory),
        swapGuard(h.directory, h.system) {}
  host::Host host;  // references to the host's services
  Console console;
  TextFiles files;
  ErrorNumber errorNumber = ErrorNumber::none;  // what the failure ending the run was raised with
  FailurePlace failurePlace{};                  // and where
  ChannelSlot channelSlot = nullptr;
  bool breakCheckingOff = false;
  bool programMode = false;
  SwapGuard swapGuard;
};

}  // namespace tolvy
