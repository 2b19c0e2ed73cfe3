// The README's board recipes fit every board's command line: Synchronet keeps 100
// characters, WWIV 79, and the recipes stay within 60. ENiGMA's arguments are a list, handed
// over as they stand, so no line length applies to them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "launcher/door_options.h"

namespace tolvy::testing {
namespace {

constexpr std::size_t kLongestRecipe = 60;

std::vector<std::string> readmeLines() {
  std::ifstream in(std::string(TOLVY_SOURCE_DIR) + "/README.md");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text after `prefix` up to `end`, when the line starts with the prefix.
std::optional<std::string> between(std::string_view line, std::string_view prefix,
                                   std::string_view end) {
  if (!line.starts_with(prefix)) return std::nullopt;
  line.remove_prefix(prefix.size());
  const std::size_t stop = end.empty() ? line.size() : line.rfind(end);
  if (stop == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(0, stop));
}

std::string_view withoutIndent(std::string_view line) {
  while (line.starts_with(' ')) line.remove_prefix(1);
  return line;
}

// ENiGMA's args line, "--enigma-db", "../../db/user.sqlite3", ...: each quoted word after
// one blank.
std::string quotedWords(std::string_view args) {
  std::string words;
  for (std::size_t at = args.find('"'); at != std::string_view::npos;) {
    const std::size_t close = args.find('"', at + 1);
    words += " ";
    words += args.substr(at + 1, close - at - 1);
    at = args.find('"', close + 1);
  }
  return words;
}

// The command line a line of a fenced block holds, by the block's info string: each line of
// a "recipe" block, the command of a doors.ini block, ENiGMA's cmd with its args (the cmd
// kept in `enigma` until its args come).
std::optional<std::string> recipeInBlock(std::string_view block, const std::string& line,
                                         std::string& enigma) {
  if (block == "recipe ") return line.empty() ? std::nullopt : std::optional(line);
  if (block == "ini ") return between(line, "command = ", "");
  if (block != "hjson ") return std::nullopt;
  if (auto cmd = between(withoutIndent(line), "cmd: ", "")) enigma = *cmd;
  if (auto args = between(withoutIndent(line), "args: [", "]")) return enigma + quotedWords(*args);
  return std::nullopt;
}

// The command lines as a board holds them: a table's "Command Line" cell, and the lines of
// the fenced blocks that hold one; or, for another recipe block, each line of such blocks
// alone.
std::vector<std::string> recipeLines(std::string_view recipeBlock = "recipe ") {
  std::vector<std::string> recipes;
  std::string block;  // the info string of the fenced block the line is in
  std::string enigma;
  for (const std::string& line : readmeLines()) {
    if (line.starts_with("```")) {
      block = block.empty() ? line.substr(3) + " " : "";
      continue;
    }
    if (recipeBlock != "recipe ") {
      if (block == recipeBlock && !line.empty()) recipes.push_back(line);
      continue;
    }
    const std::optional<std::string> recipe = block.empty()
                                                  ? between(line, "| Command Line | `", "` |")
                                                  : recipeInBlock(block, line, enigma);
    if (recipe) recipes.push_back(*recipe);
  }
  return recipes;
}

// The words of a command line, its quotes taken off as a shell takes them.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) {
    std::erase(word, '"');
    words.push_back(word);
  }
  return words;
}

// The commands the README's scripts start, their continued lines joined.
std::vector<std::string> scriptCommands() {
  std::vector<std::string> commands;
  std::string command;
  for (const std::string& line : recipeLines("sh ")) {
    command += line;
    if (command.ends_with('\\')) {
      command.pop_back();
      continue;
    }
    if (command.starts_with("exec ")) commands.push_back(command.substr(5));
    command.clear();
  }
  return commands;
}

// The socket a board's placeholder after --socket (%H, "$2") stands for.
constexpr std::string_view kBoardsSocket = "5";

// The launcher takes the line as it stands, the board's last placeholder the drop file.
void expectTheLauncherTakes(const std::string& recipe) {
  std::vector<std::string> all = words(recipe);
  for (std::size_t at = 1; at < all.size(); ++at) {
    if (all[at - 1] == "--socket" && (all[at].starts_with('%') || all[at].starts_with('$'))) {
      all[at] = kBoardsSocket;
    }
  }
  ASSERT_FALSE(all.empty()) << recipe;
  ASSERT_TRUE(all.front().ends_with("tolvy-door") || all.front().ends_with("tolvy-door.exe"))
      << recipe;
  const std::vector<std::string> arguments(all.begin() + 1, all.end());
  try {
    const launcher::DoorCommand command = launcher::parseDoorCommand(arguments);
    EXPECT_EQ(command.request, launcher::Request::run) << recipe;
    EXPECT_EQ(command.options.dropFile, all.back()) << recipe;
  } catch (const launcher::UsageError& error) {
    ADD_FAILURE() << recipe << ": " << error.what();
  }
}

TEST(ReadmeRecipes, TheLauncherTakesEveryRecipe) {
  const std::vector<std::string> recipes = recipeLines();
  ASSERT_FALSE(recipes.empty());
  for (const std::string& recipe : recipes) {
    // A board that passes arguments of its own runs a script of the README's that starts the
    // launcher.
    if (recipe.ends_with(".sh")) continue;
    expectTheLauncherTakes(recipe);
  }
  const std::vector<std::string> scripts = scriptCommands();
  ASSERT_FALSE(scripts.empty());
  for (const std::string& command : scripts) expectTheLauncherTakes(command);
  const std::vector<std::string> windows = recipeLines("recipe-windows ");
  ASSERT_FALSE(windows.empty());
  for (const std::string& recipe : windows) expectTheLauncherTakes(recipe);
}

TEST(ReadmeRecipes, EveryCommandLineFitsInSixtyCharacters) {
  const std::vector<std::string> recipes = recipeLines();
  ASSERT_FALSE(recipes.empty());
  for (const std::string& recipe : recipes) {
    if (!recipe.starts_with("tolvy-door --enigma-db ")) {
      EXPECT_LE(recipe.size(), kLongestRecipe) << recipe;
    }
    EXPECT_NE(recipe.find("tolvy"), std::string::npos) << recipe;
  }
}

// The log is where a sysop looks first when a run fails: ENiGMA's list has room for it.
TEST(ReadmeRecipes, EnigmaReadsTheUserDatabaseAndKeepsALog) {
  const std::vector<std::string> recipes = recipeLines();
  const auto enigma = std::find_if(recipes.begin(), recipes.end(), [](const std::string& line) {
    return line.starts_with("tolvy-door --enigma-db ");
  });
  ASSERT_NE(enigma, recipes.end());
  EXPECT_NE(enigma->find(" --log tolvy-door.log "), std::string::npos) << *enigma;
}

// On Windows the program's own path stands in the line; WWIV keeps 79 characters of it, the
// least of the Windows boards whose limit is known.
TEST(ReadmeRecipes, EveryWindowsCommandLineFitsInSeventyNineCharacters) {
  const std::vector<std::string> recipes = recipeLines("recipe-windows ");
  ASSERT_FALSE(recipes.empty());
  for (const std::string& recipe : recipes) {
    EXPECT_LE(recipe.size(), 79u) << recipe;
    EXPECT_NE(recipe.find("tolvy-door.exe "), std::string::npos) << recipe;
  }
}

}  // namespace
}  // namespace tolvy::testing
