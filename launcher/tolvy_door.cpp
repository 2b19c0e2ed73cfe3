// tolvy-door: runs tolvy for one caller of a board. See doc/tolvy-door.1.

#include "host/native_door_host.h"
#include "launcher/run_door.h"

int main(int argc, char** argv) {
  // runDoorCommand lets nothing escape; what is left is the host's start, out of memory.
  try {
    const std::unique_ptr<tolvy::host::DoorHost> host = tolvy::host::makeNativeDoorHost();
    return tolvy::launcher::runDoorCommand(tolvy::host::nativeDoorArguments(argc, argv), *host);
  } catch (...) {
    return 2;
  }
}
