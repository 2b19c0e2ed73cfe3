#pragma once

// The ledger ranked: the order, and the best N of a ledger of any size kept in a bounded heap,
// so that memory grows with N and never with the ledger.

#include <array>
#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "ledger/ledger_records.h"

namespace tolvy::ledger {

/// What the ranking looks at first: messages per call, messages and calls highest first;
/// calls per message lowest first (the same posters as messages per call puts first); the
/// name alone in letter-case-folded order.
enum class RankBy { messagesPerCall, callsPerMessage, messages, calls, name };

/// One user's record, kept.
struct RankedUser {
  std::string name;
  std::array<std::string, kFigureCount> figures;  // number text, as in the ledger
  std::array<double, kFigureCount> values{};      // the same read back as numbers
  std::uint64_t line = 0;
};

/// True when a comes before b: by the figure chosen, then more messages, then the name
/// letter case folded, then the earlier line.
bool ranksBefore(const RankedUser& a, const RankedUser& b, RankBy by);

/// The best `most` users of those offered (every one, when there is no limit).
class TopUsers {
 public:
  TopUsers(std::optional<std::size_t> most, RankBy by);

  void offer(const RecordView& record, std::uint64_t line);

  /// The users kept, best first.
  std::vector<RankedUser> ranked() &&;

 private:
  struct RanksBefore {
    RankBy by;
    bool operator()(const RankedUser& a, const RankedUser& b) const {
      return ranksBefore(a, b, by);
    }
  };

  std::optional<std::size_t> most_;
  RankBy by_;
  // The worst of those kept on top, to be dropped for a better one.
  std::priority_queue<RankedUser, std::vector<RankedUser>, RanksBefore> kept_;
  RankedUser candidate_;
};

}  // namespace tolvy::ledger
