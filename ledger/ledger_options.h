#pragma once

// tolvy-ledger's command line: [--dir DIR] COMMAND [OPTION]... [ARG]...

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ledger/ranking.h"

namespace tolvy::ledger {

enum class Command { list, check, remove, lock, bulletin, help, version };

struct LedgerOptions {
  std::optional<std::string> directory;  // --dir; the current directory otherwise
  Command command = Command::help;
  RankBy by = RankBy::messagesPerCall;
  std::optional<std::size_t> top;  // list: every user; bulletin: 10
  bool json = false;
  std::vector<std::string> excluded;
  std::optional<std::string> title;
  std::vector<std::string> arguments;  // bulletin's files, remove's name, lock's command
};

inline constexpr std::size_t kDefaultBulletinTop = 10;
inline constexpr std::size_t kMostBulletinTop = 999;  // a rank of three digits

/// The options, or the one-line reason they are refused.
std::variant<LedgerOptions, std::string> parseLedgerOptions(const std::vector<std::string>& args);

/// The usage text, each line ended by a line feed.
std::string_view usageText();

}  // namespace tolvy::ledger
