#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"
#include "runtime/console/console.h"
#include "runtime/failures/run_time_error.h"
#include "runtime/files/text_files.h"

namespace tolvy {

/// The end step that closes the program's channels, filled by the text files.
using ChannelSlot = void (*)(TextFiles& files, FailurePlace at);

/// The end step, right after the outcome is handed over, that gives back what the program
/// holds across its last steps (the ledger lock and the held signals), filled by the program
/// when it takes them.
using GuardSlot = void (*)(const host::Host& host);

/// Everything one run owns, from the start steps to the end steps.
struct RunState {
  explicit RunState(const host::Host& h)
      : host(h), console(h.terminal), files(h.files, h.directory) {}
  host::Host host;  // references to the host's services
  Console console;
  TextFiles files;
  ErrorNumber errorNumber = ErrorNumber::none;  // what the failure ending the run was raised with
  FailurePlace failurePlace{};                  // and where
  ChannelSlot channelSlot = nullptr;
  GuardSlot guardSlot = nullptr;
  bool breakCheckingOff = false;
  bool programMode = false;
  bool unsyncedRename = false;  // the built-in interpreter renamed, but not to the disk
  bool ended = false;           // the end steps have run to their end
};

}  // namespace tolvy
