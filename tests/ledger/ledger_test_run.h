/*
 * Parses the arguments of a command, runs it on the fakes only if parsing gave options rather than
 * a status, and returns the status with both output texts. The fakes live in the board, so a test
 * sets up files and errors before the run and looks at what is left after it.
 */
#pragma once

// One tolvy-ledger command run on the fake host, in the board directory C:\BBS.

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "ledger/run_ledger.h"
#include "tests/ledger/fake_ledger_host.h"
#include "tests/support/fake_host.h"

namespace tolvy::testing {

inline constexpr const char* kLedgerPath = "C:\\BBS\\TOLVY.DAT";
inline constexpr const char* kWorkPath = "C:\\BBS\\TOLVY.TMP";

struct LedgerRun {
  int status = -1;
  std::string out;
  std::string err;
};

struct LedgerBoard {
  FakeHost fake;
  FakeLedgerHost system;

  // Given without drive or leading backslash; on drive C it makes the directory of the two paths
  // above.
  LedgerBoard() { fake.files.currentDirectoryPath = "BBS"; }

  LedgerRun run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    LedgerRun result;
    std::variant<ledger::LedgerOptions, int> started = ledger::startLedger(args, out, err);
    if (const int* status = std::get_if<int>(&started)) {
      result.status = *status;
    } else {
      ledger::LedgerServices services{fake.host(), system, out, err};
      result.status = ledger::runLedger(std::get<ledger::LedgerOptions>(started), services);
    }
    result.out = out.str();
    result.err = err.str();
    return result;
  }
};

}  // namespace tolvy::testing
