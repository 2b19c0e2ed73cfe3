// tolvy-ledger: the sysop's side of the ledger. See doc/tolvy-ledger.1.

#include <iostream>

#include "host/ledger_host.h"
#include "host/native_host.h"
#include "ledger/run_ledger.h"

int main(int argc, char** argv) {
  namespace ledger = tolvy::ledger;
  try {
    std::variant<ledger::LedgerOptions, int> started =
        ledger::startLedger(tolvy::host::nativeLedgerArguments(argc, argv), std::cout, std::cerr);
    if (const int* status = std::get_if<int>(&started)) return *status;
    ledger::LedgerOptions& options = std::get<ledger::LedgerOptions>(started);
    if (!ledger::enterLedgerDirectory(options, std::cerr)) return ledger::kFailed;
    // The native host reads the working directory once, so it is made in the ledger's.
    tolvy::host::NativeHost native;
    const std::unique_ptr<tolvy::host::LedgerHost> system = tolvy::host::makeNativeLedgerHost();
    ledger::LedgerServices services{native.host(), *system, std::cout, std::cerr};
    const int status = ledger::runLedger(options, services);
    std::cout.flush();
    return std::cout ? status : ledger::kFailed;
  } catch (...) {
    return ledger::kFailed;
  }
}
