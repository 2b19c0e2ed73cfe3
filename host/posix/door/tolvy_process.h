#pragma once

// tolvy as the launcher's child: started with every signal at its default and none blocked,
// the outcome pipe named in its environment, and waited for with each ending signal passed
// on to it; on the board's handles, or on a pseudo-terminal relayed to the caller's socket.

#include "host/door_host.h"
#include "host/posix/door/end_signals.h"

namespace tolvy::host {

DoorResult<TolvyEnd> runTolvyOnStandardHandles(const TolvyStart& start, EndSignals& signals);

DoorResult<TolvyEnd> runTolvyOnTerminal(const TolvyStart& start, int connection,
                                        ConnectionRules& rules, EndSignals& signals);

}  // namespace tolvy::host
