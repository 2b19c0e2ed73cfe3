/*
 * Hands the command tail to the ratio update inside runInFrame, whose result becomes the process's
 * exit status.
 */
#include "host/native_host.h"
#include "ratio/run_sequence.h"
#include "runtime/run_frame.h"

int main(int argc, char** argv) {
  tolvy::host::NativeHost native;
  const std::string tail = tolvy::host::nativeCommandTail(argc, argv);
  return tolvy::runInFrame(native.host(),
                           [&](tolvy::RunState& run) { tolvy::ratio::runRatioUpdate(run, tail); });
}
