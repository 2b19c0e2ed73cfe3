/*
 * Turns the argument list into one LedgerOptions, or stops at the first problem and returns its
 * reason as text. An optional --dir is read first, then the command, then that command's options
 * and arguments, and last the number of arguments is checked. The command has to be known before
 * the rest is read, because it decides which options exist and whether dashes mean anything. The
 * inner steps return nothing on success and a reason on refusal, which the outer function passes
 * on.
 */
#include "ledger/ledger_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace tolvy::ledger {
namespace {

// The words are matched whole and in this letter case. Help and version are commands here, so they
// too may follow --dir, and they accept no arguments.
constexpr std::array<std::pair<std::string_view, Command>, 7> kCommands{{
    {"list", Command::list},
    {"check", Command::check},
    {"remove", Command::remove},
    {"lock", Command::lock},
    {"bulletin", Command::bulletin},
    {"--help", Command::help},
    {"--version", Command::version},
}};

constexpr std::array<std::pair<std::string_view, RankBy>, 5> kOrders{{
    {"mpc", RankBy::messagesPerCall},
    {"cpm", RankBy::callsPerMessage},
    {"messages", RankBy::messages},
    {"calls", RankBy::calls},
    {"name", RankBy::name},
}};

// The whole text must be digits: "12x" stops short of the end, "-3" and "+3" do not start with a
// digit, and a number too large for size_t sets the error. Zero gets through and is left to the
// caller.
std::optional<std::size_t> countOf(std::string_view text) {
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return count;
}

// An option's value taken; the reason when it is refused.
std::optional<std::string> takeValue(LedgerOptions& options, const std::string& option,
                                     const std::string& value) {
  const bool bulletin = options.command == Command::bulletin;
  if (option == "--top") {
    const std::optional<std::size_t> top = countOf(value);
    // The upper limit applies to the bulletin alone: 1000 is refused there but accepted for list.
    if (!top || *top == 0 || (bulletin && *top > kMostBulletinTop)) {
      return "--top takes a count from 1" +
             std::string(bulletin ? " to " + std::to_string(kMostBulletinTop) : "") + ", not " +
             value;
    }
    // A repeated --top, --by or --title overwrites the earlier value, whereas each --exclude adds
    // a name.
    options.top = top;
  } else if (option == "--by") {
    const auto* const order = std::find_if(kOrders.begin(), kOrders.end(),
                                           [&](const auto& known) { return known.first == value; });
    if (order == kOrders.end()) {
      return "--by takes mpc, cpm, messages, calls or name, not " + value;
    }
    options.by = order->second;
  } else if (option == "--exclude") {
    options.excluded.push_back(value);
  } else {
    // This is --title, the one name left, since takesValue lets just four options through. A new
    // option with a value needs its own branch above, or it would be stored as the title.
    options.title = value;
  }
  return std::nullopt;
}

// Decides per command, so --by given to bulletin is reported as an unknown option rather than
// ignored.
bool takesValue(Command command, std::string_view option) {
  const bool list = command == Command::list;
  const bool bulletin = command == Command::bulletin;
  return ((list || bulletin) && option == "--top") || (list && option == "--by") ||
         (bulletin && (option == "--exclude" || option == "--title"));
}

// The options of one command, after its name; the reason when one is refused.
std::optional<std::string> parseCommandOptions(LedgerOptions& options,
                                               const std::vector<std::string>& args,
                                               std::size_t at) {
  // lock hands everything after its name to the command, options included.
  bool plain = options.command == Command::lock;
  for (; at < args.size(); ++at) {
    const std::string& arg = args[at];
    // A lone "-" and an empty string are arguments, not options. Once plain is set, everything is
    // an argument, so for lock even "--" is kept and passed on.
    if (plain || arg.size() < 2 || arg[0] != '-') {
      options.arguments.push_back(arg);
      plain = plain || options.command == Command::lock;
    } else if (arg == "--") {
      // The marker itself is dropped; it lets a name that begins with a dash be given, as in
      // remove -- -name.
      plain = true;
    } else if (options.command == Command::list && arg == "--json") {
      options.json = true;
    } else if (!takesValue(options.command, arg)) {
      return "unknown option " + arg;
    } else if (at + 1 == args.size()) {
      // The test for a following argument must come before the next branch, which steps onto it
      // with ++at. That value is taken whatever it looks like, so --title --top makes "--top" the
      // title.
      return arg + " needs a value";
    } else if (std::optional<std::string> refused = takeValue(options, arg, args[++at])) {
      return refused;
    }
  }
  return std::nullopt;
}

// Runs after the options are parsed, when the arguments no longer include options or their values.
std::optional<std::string> checkArguments(const LedgerOptions& options) {
  const std::size_t count = options.arguments.size();
  switch (options.command) {
    case Command::list:
    case Command::check:
    case Command::help:
    case Command::version:
      if (count > 0) return "unexpected argument " + options.arguments.front();
      return std::nullopt;
    case Command::remove:
      if (count != 1) return "remove takes one NAME";
      return std::nullopt;
    case Command::lock:
      if (count == 0) return "lock needs a COMMAND";
      return std::nullopt;
    case Command::bulletin:
      if (count == 0) return "bulletin needs a FILE";
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::variant<LedgerOptions, std::string> parseLedgerOptions(const std::vector<std::string>& args) {
  LedgerOptions options;
  std::size_t at = 0;
  // Looked for only in first place. After the command name, --dir is an unknown option, or an
  // argument where dashes have lost their meaning.
  if (at < args.size() && args[at] == "--dir") {
    if (at + 1 == args.size()) return std::string("--dir needs a DIR");
    options.directory = args[at + 1];
    at += 2;
  }
  if (at == args.size()) return std::string("no command given");
  bool known = false;
  for (const auto& [name, command] : kCommands) {
    if (args[at] == name) {
      options.command = command;
      known = true;
    }
  }
  if (!known) return "unknown command " + args[at];
  if (std::optional<std::string> refused = parseCommandOptions(options, args, at + 1)) {
    return *refused;
  }
  if (std::optional<std::string> refused = checkArguments(options)) return *refused;
  // Only the bulletin gets a default; for list an empty top stays empty and means no limit.
  if (options.command == Command::bulletin && !options.top) options.top = kDefaultBulletinTop;
  return options;
}

std::string_view usageText() {
  return "usage: tolvy-ledger [--dir DIR] list [--by mpc|cpm|messages|calls|name]\n"
         "                                    [--top N] [--json]\n"
         "       tolvy-ledger [--dir DIR] check\n"
         "       tolvy-ledger [--dir DIR] remove NAME\n"
         "       tolvy-ledger [--dir DIR] bulletin [--top N] [--exclude NAME]...\n"
         "                                        [--title TEXT] FILE...\n"
         "       tolvy-ledger [--dir DIR] lock COMMAND [ARG]...\n";
}

}  // namespace tolvy::ledger
