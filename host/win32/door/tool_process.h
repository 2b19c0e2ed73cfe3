#pragma once

// A sysop's program the launcher runs after tolvy (tolvy-ledger.exe, writing the bulletins):
// on the launcher's console, so that the console's ending events reach it as they reach
// tolvy; its standard error on a pipe the launcher reads.

#include <string>
#include <string_view>
#include <vector>

#include "host/door_host.h"

namespace tolvy::host {

/// The program of that name in the launcher's own folder, else the name for a search of PATH.
std::string programBesideLauncher(std::wstring_view name);

/// The command line that gives the program exactly these arguments, as CommandLineToArgvW
/// and the C run time read one.
std::wstring quotedCommandLine(std::wstring_view program,
                               const std::vector<std::string>& arguments);

DoorResult<ToolEnd> runToolProcess(const ToolStart& start);

}  // namespace tolvy::host
