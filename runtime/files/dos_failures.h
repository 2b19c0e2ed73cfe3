#pragma once

// The one place where a DOS error from the host becomes the run-time error that ends the run.

#include "host/dos_error.h"
#include "host/host.h"
#include "runtime/failures/run_time_error.h"
#include "runtime/files/text_files.h"

namespace tolvy {

/// The run-time error that takes the place of a DOS critical error; no DOS prompt is shown.
ErrorNumber criticalErrorNumber(host::DosError error, bool characterDevice);

/// Raises the run-time error for a critical error; does nothing for any other DOS error.
void raiseIfCriticalError(host::DosError error, bool characterDevice, FailurePlace at);

/// A failed open of an existing file, or of the file just created for it (afterCreate).
[[noreturn]] void raiseOpenFailure(const host::DosResult<>& failed, bool afterCreate, FileMode mode,
                                   FailurePlace at);

/// A failed create of a missing output file.
[[noreturn]] void raiseCreateFailure(const host::DosResult<>& failed, FailurePlace at);

/// A failed refill, write-out, seek or close: a critical error as such, anything else as
/// access denied.
ErrorNumber transferFailureNumber(const host::DosResult<>& failed, bool device);

}  // namespace tolvy
