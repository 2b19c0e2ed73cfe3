#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace tolvy::host {

/// The process on Windows: its environment, the command interpreter it starts, and the
/// console's Ctrl-C, Ctrl-Break, close, logoff and shutdown events.
class Win32System final : public System {
 public:
  Win32System();
  ~Win32System() override;
  Win32System(const Win32System&) = delete;
  Win32System& operator=(const Win32System&) = delete;

  const std::vector<std::string>& environment() override;
  DosError runProgram(std::string_view path, const std::vector<std::string>& arguments) override;
  void setBreakCheckingOff(bool off) override;
  void holdEndSignals(bool hold) override;
  void reportOutcome(std::string_view line) override;

 private:
  std::optional<std::vector<std::string>> environment_;  // read at the first call
  void* outcome_ = nullptr;  // the handle TOLVY_OUTCOME_FD named, where a launcher set it
};

/// An environment block's entries in OEM bytes, in order, each name upper-cased as in the
/// DOS environment built from Windows' ("ComSpec=" is "COMSPEC="); values as they are.
std::vector<std::string> dosEnvironment(const wchar_t* block);

/// The command tail in a Windows command line: everything after the program's name, blanks
/// and quotes as typed, in OEM bytes; a carriage return ends it, as on DOS.
std::string commandTailOf(std::wstring_view commandLine);

/// The command line that starts the program with the arguments, "<program> /C <command>":
/// the arguments as they are, the program's name quoted only when it holds a blank.
std::wstring programCommandLine(std::wstring_view program,
                                const std::vector<std::wstring>& arguments);

}  // namespace tolvy::host
