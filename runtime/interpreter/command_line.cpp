#include "runtime/interpreter/command_line.h"

#include <chrono>

#include "runtime/interpreter/builtin_interpreter.h"

namespace tolvy {
namespace {

constexpr std::size_t kLongestCommand = 124;  // the tail holds a length byte, "/C " and CR
constexpr std::chrono::milliseconds kCursorReportWait{200};

// The program's terminal settings give way to the user's while an interpreter runs. Break
// checking goes back to the user's only for an interpreter that is a program of its own: the
// built-in one runs inside the program, where Ctrl-C must not end a swap half done.
void handOver(RunState& run, bool external) {
  if (external && run.breakCheckingOff) run.host.system.setBreakCheckingOff(false);
  showCursorAtOutputPosition(run.console, true);
  if (run.programMode) run.host.keyboard.leaveProgramMode();
}

void takeBack(RunState& run, bool external, std::optional<host::CursorPosition> leftAt) {
  if (run.programMode) run.host.keyboard.enterProgramMode();
  if (!leftAt) leftAt = run.host.keyboard.askCursorPosition(kCursorReportWait);
  if (!leftAt) {
    // No answer from the terminal: assume the interpreter ended its output with a line end.
    leftAt = host::CursorPosition{run.console.state.row + 1, 1};
  }
  takeOutputPosition(run.console, *leftAt);
  showCursorAtOutputPosition(run.console, false);
  if (external && run.breakCheckingOff) run.host.system.setBreakCheckingOff(true);
}

}  // namespace

std::optional<std::string> interpreterPath(const std::vector<std::string>& environment) {
  constexpr std::string_view kComspec = "COMSPEC=";
  for (const std::string& entry : environment) {
    if (std::string_view(entry).starts_with(kComspec)) return entry.substr(kComspec.size());
  }
  return std::nullopt;
}

std::vector<std::string> interpreterArguments(std::string_view command) {
  if (command.empty()) return {};
  return {"/C", std::string(command)};
}

void runCommandLine(RunState& run, std::string_view command, FailurePlace at) {
  if (command.size() > kLongestCommand) raiseRunTimeError(ErrorNumber::illegalFunctionCall, at);
  const std::optional<std::string> interpreter = interpreterPath(run.host.system.environment());

  handOver(run, interpreter.has_value());
  host::DosError started = host::DosError::none;
  std::optional<host::CursorPosition> leftAt;
  if (interpreter) {
    started = run.host.system.runProgram(*interpreter, interpreterArguments(command));
  } else {
    // No \COMMAND.COM exists on this host; the built-in interpreter stands in for it.
    runBuiltinCommand(run, command);
    leftAt = host::CursorPosition{run.console.state.row, run.console.state.column};
  }
  takeBack(run, interpreter.has_value(), leftAt);

  if (started == host::DosError::none) return;
  raiseRunTimeError(started == host::DosError::notEnoughMemory ? ErrorNumber::outOfMemory
                                                               : ErrorNumber::illegalFunctionCall,
                    at);
}

}  // namespace tolvy
