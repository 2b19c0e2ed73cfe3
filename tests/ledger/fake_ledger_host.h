#pragma once

// The ledger host of the tests: bulletins kept in memory, commands answered from a script.

#include <map>
#include <string>
#include <vector>

#include "host/ledger_host.h"

namespace tolvy::testing {

class FakeLedgerHost final : public host::LedgerHost {
 public:
  std::map<std::string, std::string> written;  // path -> the bytes replaced whole
  std::vector<std::vector<std::string>> commands;
  host::DosResult<int> commandAnswer = 0;
  host::DosError writeError = host::DosError::none;
  host::DosError modeError = host::DosError::none;
  std::vector<std::string> modesCopied;  // "FROM -> TO"

  host::DosResult<int> runCommand(const std::vector<std::string>& arguments) override {
    commands.push_back(arguments);
    return commandAnswer;
  }
  host::DosError replaceFileWhole(std::string_view path, std::string_view bytes) override {
    if (writeError == host::DosError::none) written[std::string(path)] = bytes;
    return writeError;
  }
  host::DosError copyModeAndOwner(std::string_view from, std::string_view to) override {
    modesCopied.push_back(std::string(from) + " -> " + std::string(to));
    return modeError;
  }
};

}  // namespace tolvy::testing
