#pragma once

// list's two outputs: a table that fits 80 columns, and JSON.

#include <string>
#include <vector>

#include "ledger/ranking.h"

namespace tolvy::ledger {

/// The users as a table, best first: no line wider than 79 columns, names cut to fit.
std::string listTable(const std::vector<RankedUser>& users);

/// The users as a JSON array of {"name", "messagesPerCall", "callsPerMessage", "messages",
/// "calls"}, the figures JSON numbers written from the ledger's own number text and the
/// name's code page 437 bytes in UTF-8.
std::string listJson(const std::vector<RankedUser>& users);

}  // namespace tolvy::ledger
