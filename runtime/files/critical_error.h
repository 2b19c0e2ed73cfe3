#pragma once

#include "host/dos_error.h"
#include "runtime/failures/run_time_error.h"

namespace tolvy {

/// The run-time error that takes the place of a DOS critical error; no DOS prompt is shown.
ErrorNumber criticalErrorNumber(host::DosError error, bool characterDevice);

/// Raises the run-time error for a critical error; does nothing for any other DOS error.
void raiseIfCriticalError(host::DosError error, bool characterDevice, FailurePlace at);

}  // namespace tolvy
