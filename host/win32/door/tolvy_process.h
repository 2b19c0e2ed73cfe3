#pragma once

// tolvy.exe as the launcher's child: on the board's standard handles, or with its output on
// a pipe relayed to the caller; the outcome pipe named in its environment; sharing the
// launcher's console, so that the console's events reach it as they reach the launcher.

#include "host/door_host.h"
#include "host/win32/door/caller_link.h"
#include "host/win32/door/end_events.h"

namespace tolvy::host {

DoorResult<TolvyEnd> runTolvyOnStandardHandles(const TolvyStart& start, EndEvents& events);

DoorResult<TolvyEnd> runTolvyOnPipe(const TolvyStart& start, CallerLink& caller,
                                    ConnectionRules& rules, EndEvents& events);

/// What a pipe holds now, at most `most` bytes, read without waiting for more.
std::string readWhatPipeHolds(HANDLE pipe, std::size_t most);

/// The command line that starts the program with the arguments as they stand, one blank
/// between them: tolvy reads its command line as typed. The program's name is quoted when
/// it holds a blank.
std::wstring tolvyCommandLine(std::wstring_view program, const std::vector<std::string>& arguments);

}  // namespace tolvy::host
