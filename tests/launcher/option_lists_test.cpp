// The launcher's options are listed in three places besides its table: its usage text, the
// synopsis of the operation guide and the man page's. Each lists what the table has.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/door_options.h"

namespace tolvy::launcher {
namespace {

// Holds kDoorOptions and the texts that list options against each other in both directions: an
// option of the table must appear in a text, and a "--name" found in a text must be in the table.
// The helpers read a file under TOLVY_SOURCE_DIR, cut its synopsis out and collect the names in
// it; the man page first goes through withoutManEscapes, or its \- would hide the names. A file
// that cannot be opened reads as empty text, linesFrom then returns nothing, and the ASSERT_FALSE
// checks stop the test there.
std::string sourceFile(std::string_view path) {
  std::ifstream in(std::string(TOLVY_SOURCE_DIR) + "/" + std::string(path));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text from the line that starts with `first` to the line that starts with `end`.
std::string linesFrom(const std::string& text, std::string_view first, std::string_view end) {
  // The newline in front ties the match to the start of a line, so a match on the very first line
  // of the text is not found.
  const std::size_t begin = text.find("\n" + std::string(first));
  if (begin == std::string::npos) return {};
  // The search resumes past the first line's own newline; otherwise ".SH SYNOPSIS" would itself
  // match the end mark ".SH ".
  const std::size_t stop = text.find("\n" + std::string(end), begin + 1);
  // With begin 10 and stop 30 this takes 20 bytes from 11 on, so the newline before the end line
  // is kept. Without an end line the rest of the text is taken.
  return text.substr(begin + 1, stop == std::string::npos ? std::string::npos : stop - begin);
}

bool isNameByte(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-';
}

// Each "--name" the text holds, whole.
std::vector<std::string> optionNames(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at = text.find("--"); at != std::string_view::npos; at = text.find("--", at)) {
    std::size_t end = at + 2;
    while (end < text.size() && isNameByte(text[end])) ++end;
    // A bare "--" has no name byte after it and is passed over.
    if (end > at + 2) names.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return names;
}

bool holds(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string withoutManEscapes(std::string text) {
  for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) {
    // Only the backslash goes, so "\-\-dir" becomes "--dir".
    text.erase(at, 1);
  }
  return text;
}

// The guide's synopsis leaves out the two requests that run nothing.
constexpr std::string_view kNotInTheGuidesSynopsis[] = {"--help", "--version"};

TEST(OptionLists, TheUsageTextGivesEachOptionItsLine) {
  const std::string text = usageText();
  for (const DoorOption& option : kDoorOptions) {
    std::string start = "\n  " + std::string(option.name);
    if (!option.value.empty()) start += " " + std::string(option.value);
    // The closing blank keeps a name from matching a longer one that begins with it.
    start += " ";
    // An option this build does not show must be absent from the text, not merely allowed to be.
    EXPECT_EQ(text.find(start) != std::string::npos, option.shownInThisBuild()) << option.name;
  }
  for (const std::string& name : optionNames(text)) {
    EXPECT_TRUE(std::any_of(kDoorOptions.begin(), kDoorOptions.end(),
                            [&name](const DoorOption& option) { return option.name == name; }))
        << name;
  }
}

TEST(OptionLists, TheSynopsesListTheTablesOptionsAndNoOthers) {
  const std::string guide =
      linesFrom(sourceFile("doc/operation.md"), "tolvy-door [--dir DIR]", "```");
  const std::string man =
      withoutManEscapes(linesFrom(sourceFile("doc/tolvy-door.1"), ".SH SYNOPSIS", ".SH "));
  ASSERT_FALSE(guide.empty());
  ASSERT_FALSE(man.empty());
  const std::vector<std::string> inGuide = optionNames(guide);
  const std::vector<std::string> inMan = optionNames(man);
  for (const DoorOption& option : kDoorOptions) {
    if (std::find(std::begin(kNotInTheGuidesSynopsis), std::end(kNotInTheGuidesSynopsis),
                  option.name) == std::end(kNotInTheGuidesSynopsis)) {
      EXPECT_TRUE(holds(inGuide, option.name)) << option.name << " in the guide";
    }
    EXPECT_TRUE(holds(inMan, option.name)) << option.name << " in the man page";
  }
  for (const std::vector<std::string>* names : {&inGuide, &inMan}) {
    for (const std::string& name : *names) {
      EXPECT_TRUE(std::any_of(kDoorOptions.begin(), kDoorOptions.end(),
                              [&name](const DoorOption& option) { return option.name == name; }))
          << name;
    }
  }
}

}  // namespace
}  // namespace tolvy::launcher
