#include "ledger/ranking.h"

#include <algorithm>

#include "text/ascii_case.h"

namespace tolvy::ledger {
namespace {

// Negative when a's folded name comes first.
int compareFolded(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(text::lowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(text::lowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Negative when a comes first on the figure alone.
int compareFigure(const RankedUser& a, const RankedUser& b, Figure figure, bool lowestFirst) {
  const double x = a.values[figure];
  const double y = b.values[figure];
  if (x == y) return 0;
  return (x > y) != lowestFirst ? -1 : 1;
}

}  // namespace

bool ranksBefore(const RankedUser& a, const RankedUser& b, RankBy by) {
  int order = 0;
  switch (by) {
    case RankBy::messagesPerCall:
      order = compareFigure(a, b, messagesPerCall, false);
      break;
    case RankBy::callsPerMessage:
      order = compareFigure(a, b, callsPerMessage, true);
      break;
    case RankBy::messages:
      order = compareFigure(a, b, messages, false);
      break;
    case RankBy::calls:
      order = compareFigure(a, b, calls, false);
      break;
    case RankBy::name:
      break;
  }
  if (order == 0 && by != RankBy::name) order = compareFigure(a, b, messages, false);
  if (order == 0) order = compareFolded(a.name, b.name);
  if (order == 0) return a.line < b.line;
  return order < 0;
}

TopUsers::TopUsers(std::optional<std::size_t> most, RankBy by)
    : most_(most), by_(by), kept_(RanksBefore{by}) {}

void TopUsers::offer(const RecordView& record, std::uint64_t line) {
  if (most_ == 0) return;
  // The candidate's text is kept in one reused record, so a user who does not make the
  // ranking costs no allocation once the texts have grown to the ledger's longest.
  candidate_.name.assign(record.name);
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    candidate_.figures[figure].assign(record.figures[figure]);
    candidate_.values[figure] = figureValue(record.figures[figure]);
  }
  candidate_.line = line;
  if (most_ && kept_.size() == *most_) {
    if (!ranksBefore(candidate_, kept_.top(), by_)) return;
    kept_.pop();
  }
  kept_.push(candidate_);
}

std::vector<RankedUser> TopUsers::ranked() && {
  std::vector<RankedUser> users;
  users.reserve(kept_.size());
  while (!kept_.empty()) {
    users.push_back(kept_.top());
    kept_.pop();
  }
  std::reverse(users.begin(), users.end());
  return users;
}

}  // namespace tolvy::ledger
