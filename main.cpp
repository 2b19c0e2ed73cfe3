#include "host/command_tail.h"
#include "host/posix/posix_host.h"
#include "ratio/run_sequence.h"
#include "runtime/run_frame.h"

int main(int argc, char** argv) {
  tolvy::host::PosixHost posix;
  const std::string tail = tolvy::host::commandTail(argc, argv);
  return tolvy::runProgram(posix.host(),
                           [&](tolvy::RunTime& run) { tolvy::ratio::runRatioUpdate(run, tail); });
}
