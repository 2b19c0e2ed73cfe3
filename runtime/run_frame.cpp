#include "runtime/run_frame.h"

#include <string_view>

#include "runtime/failures/failure_report.h"
#include "runtime/run_outcome.h"

namespace tolvy {
namespace {

constexpr FailurePlace kEndStepsPlace{0x0000, 0x0020};

// Without a coprocessor to turn off there is nothing to emulate, but the line a sysop
// asked for with NO87= is still shown, first of all output.
void floatingPointStart(RunState& run) {
  constexpr std::string_view kNo87 = "NO87=";
  for (const std::string& entry : run.host.system.environment()) {
    if (!std::string_view(entry).starts_with(kNo87)) continue;
    std::string_view value = std::string_view(entry).substr(kNo87.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (!value.empty()) {
      std::string line(value);
      line += "\r\n";
      run.host.terminal.writeStandardOutput(line);
    }
    return;
  }
}

void startSteps(RunState& run) {
  floatingPointStart(run);
  startConsole(run.console);
  detectRedirection(run.console);
  run.host.system.setBreakCheckingOff(true);
  run.breakCheckingOff = true;
  run.host.keyboard.enterProgramMode();
  run.programMode = true;
}

// A failure while ending reports itself and starts the end steps again; the channel that
// failed is closed by then, so every round has one open channel fewer.
void endSteps(RunState& run, std::string_view programOutcome) {
  for (;;) {
    try {
      if (run.channelSlot != nullptr) run.channelSlot(run.files, kEndStepsPlace);
      // Before the guard slot lets a held signal through, so a run ended by it still leaves
      // its outcome; and before the prompt, for a caller who hangs up on it.
      if (run.errorNumber == ErrorNumber::none) {
        run.host.system.reportOutcome(programOutcome);
      } else {
        run.host.system.reportOutcome(failureOutcome(run.errorNumber, run.failurePlace));
      }
      // After a failure in the middle of a ledger swap, other nodes must not wait on this
      // run's closing prompt, and a hang-up must work again.
      if (run.guardSlot != nullptr) run.guardSlot(run.host);
      closingPrompt(run);
      restoreConsole(run.console);
      if (run.programMode) run.host.keyboard.leaveProgramMode();
      run.programMode = false;
      if (run.breakCheckingOff) run.host.system.setBreakCheckingOff(false);
      run.breakCheckingOff = false;
      run.ended = true;
      return;
    } catch (const RunTimeError& error) {
      run.errorNumber = error.number();
      run.failurePlace = error.place();
      showRunTimeErrorReport(run, run.errorNumber, error.place());
    }
  }
}

}  // namespace

void normalEnd(RunState& run, std::string_view outcome) {
  run.errorNumber = ErrorNumber::none;
  endSteps(run, outcome);
}

int runInFrame(const host::Host& host, const Program& program) {
  RunState run(host);
  run.channelSlot = &closeAllChannels;
  try {
    startSteps(run);
    program(run);
    // A program that returns without its normal end has said nothing of how its run went:
    // no outcome of its own can be sent, and a report would tell the launcher the ledger was
    // looked after. It fails as the program's own fault, so that the caller, the launcher and
    // the log see a failure, and the end steps still close its channels and give the
    // terminal back.
    if (!run.ended) raiseRunTimeError(ErrorNumber::internalError, kEndStepsPlace);
  } catch (const RunTimeError& error) {
    run.errorNumber = error.number();
    run.failurePlace = error.place();
    showRunTimeErrorReport(run, run.errorNumber, error.place());
    endSteps(run, {});
  }
  return 0;
}

}  // namespace tolvy
