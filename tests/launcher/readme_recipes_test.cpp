// The README's board recipes fit every board's command line: Synchronet keeps 100
// characters, WWIV 79, and the recipes stay within 60 whatever the ledger's path.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace tolvy::testing {
namespace {

constexpr std::size_t kLongestRecipe = 60;

std::vector<std::string> readmeLines() {
  std::ifstream in(std::string(TOLVY_SOURCE_DIR) + "/README.md");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The command lines as a board holds them: a table's "Command Line" cell, each line of a
// "recipe" block, the command of a doors.ini block, and ENiGMA's cmd with its args.
std::vector<std::string> recipeLines() {
  std::vector<std::string> recipes;
  std::string block;  // the info string of the fenced block the line is in
  const std::regex cell(R"(^\| Command Line \| `([^`]*)` \|$)");
  const std::regex command(R"(^command = (.*)$)");
  const std::regex cmd(R"(^\s*cmd: (\S+)$)");
  const std::regex args(R"(^\s*args: \[(.*)\]$)");
  const std::regex quoted(R"re("([^"]*)")re");
  std::string enigma;
  for (const std::string& line : readmeLines()) {
    std::smatch match;
    if (line.starts_with("```")) {
      block = block.empty() ? line.substr(3) + " " : "";
      continue;
    }
    if (block.empty() && std::regex_match(line, match, cell)) recipes.push_back(match[1]);
    if (block == "recipe " && !line.empty()) recipes.push_back(line);
    if (block == "ini " && std::regex_match(line, match, command)) recipes.push_back(match[1]);
    if (block == "hjson " && std::regex_match(line, match, cmd)) enigma = match[1];
    if (block == "hjson " && std::regex_match(line, match, args)) {
      const std::string list = match[1];
      for (auto word = std::sregex_iterator(list.begin(), list.end(), quoted);
           word != std::sregex_iterator(); ++word) {
        enigma += " " + (*word)[1].str();
      }
      recipes.push_back(enigma);
    }
  }
  return recipes;
}

TEST(ReadmeRecipes, EveryCommandLineFitsInSixtyCharacters) {
  const std::vector<std::string> recipes = recipeLines();
  // Synchronet, ENiGMA, WWIV twice, Mystic, Magicka.
  ASSERT_EQ(recipes.size(), 6u);
  for (const std::string& recipe : recipes) {
    EXPECT_LE(recipe.size(), kLongestRecipe) << recipe;
    EXPECT_NE(recipe.find("tolvy"), std::string::npos) << recipe;
  }
}

}  // namespace
}  // namespace tolvy::testing
