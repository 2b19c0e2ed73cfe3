/*
 * Checks what the list and bulletin commands show of a ledger: the order of the rows, who is left
 * out, the text of the figures, the width of the lines and the refusals. The ordering and
 * exclusion tests share one small ledger with ties in it, run a command and pull the names back
 * out of its output to compare their order. The other list tests use ledgers of their own, or none
 * at all, and the last two tests look at the usage text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ledger/ledger_options.h"
#include "tests/ledger/ledger_test_run.h"

namespace tolvy::testing {
namespace {

// Ties of messages per call go to more messages, then to the name letter case folded.
constexpr const char* kLedger =
    "Ann  .5  2  3  6\r\n"
    "bob  .5  2  5  10\r\n"
    "Cy  2  .5  4  2\r\n"
    "al  .5  2  3  6\r\n"
    "Dee  .25  4  1  4\r\n"
    "Eve  1.333333E-02  75  1  75\r\n"
    "not a record\r\n";

// A row is a rank, the name and the figures, set apart by blanks. The nested searches find the
// start of the rank, its end, and then the next byte that is no blank, so "  1  Cy  2" gives Cy.
// This works for names without blanks only.
std::vector<std::string> namesListed(const std::string& table) {
  std::vector<std::string> names;
  std::size_t start = table.find('\n') + 1;  // past the heading
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    const std::string row = table.substr(start, end - start);
    const std::size_t name = row.find_first_not_of(' ', row.find(' ', row.find_first_not_of(' ')));
    names.push_back(row.substr(name, row.find(' ', name) - name));
    start = end + 1;
  }
  return names;
}

TEST(LedgerRanking, OrdersByEachFigureThenMessagesThenFoldedName) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
  };
  // By mpc Cy leads with 2; bob, al and Ann tie at .5, bob goes first with 5 messages, and al
  // comes before Ann once both are folded. By cpm the lowest figure leads, by calls the highest,
  // so Eve's 75 puts her last in one and first in the other. The line that is no record is not
  // listed, and a --top beyond the number of records gives them all.
  const std::vector<Case> cases = {
      {{"list"}, {"Cy", "bob", "al", "Ann", "Dee", "Eve"}},
      {{"list", "--by", "mpc"}, {"Cy", "bob", "al", "Ann", "Dee", "Eve"}},
      {{"list", "--by", "cpm"}, {"Cy", "bob", "al", "Ann", "Dee", "Eve"}},
      {{"list", "--by", "messages"}, {"bob", "Cy", "al", "Ann", "Dee", "Eve"}},
      {{"list", "--by", "calls"}, {"Eve", "bob", "al", "Ann", "Dee", "Cy"}},
      {{"list", "--by", "name"}, {"al", "Ann", "bob", "Cy", "Dee", "Eve"}},
      {{"list", "--top", "2"}, {"Cy", "bob"}},
      {{"list", "--top", "3", "--by", "name"}, {"al", "Ann", "bob"}},
      {{"list", "--top", "100"}, {"Cy", "bob", "al", "Ann", "Dee", "Eve"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    LedgerBoard board;
    board.fake.files.files[kLedgerPath] = kLedger;
    const LedgerRun run = board.run(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(namesListed(run.out), c.names) << run.out;
    EXPECT_TRUE(board.fake.files.lockWait == std::chrono::seconds(30));
  }
}

TEST(LedgerRanking, ExcludesByTheDoorsNameRuleLetterCaseFolded) {
  struct Case {
    std::vector<std::string> excluded;
    std::vector<std::string> names;
  };
  // The limit of 3 is applied after the exclusion: without Cy, Ann moves up into third place.
  const std::vector<Case> cases = {
      {{}, {"Cy", "bob", "al"}},
      {{"CY"}, {"bob", "al", "Ann"}},
      {{"cy", "BOB"}, {"al", "Ann", "Dee"}},
      // A name that merely begins another's, or a part of one, excludes nobody.
      {{"C", "An", "Ann "}, {"Cy", "bob", "al"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.excluded));
    LedgerBoard board;
    board.fake.files.files[kLedgerPath] = kLedger;
    std::vector<std::string> args = {"bulletin", "--top", "3"};
    for (const std::string& name : c.excluded) {
      args.push_back("--exclude");
      args.push_back(name);
    }
    args.push_back("/bbs/top.txt");
    const LedgerRun run = board.run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& bulletin = board.system.written.at("/bbs/top.txt");
    std::vector<std::string> names;
    // The blanks on both sides make this match a whole word, so al is not found inside another
    // one.
    for (const std::string name : {"Cy", "bob", "al", "Ann", "Dee", "Eve"}) {
      if (bulletin.find(" " + name + " ") != std::string::npos) names.push_back(name);
    }
    // The names were collected in the order of the list above; sorting by position in the bulletin
    // gives the order of its rows.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      return bulletin.find(" " + a + " ") < bulletin.find(" " + b + " ");
    });
    EXPECT_EQ(names, c.names) << bulletin;
  }
}

TEST(LedgerList, WritesTheLedgersOwnNumberTextAsJsonNumbers) {
  LedgerBoard board;
  board.fake.files.files[kLedgerPath] =
      "Eve  1.333333E-02  75  1  75\r\n"
      "D\"q\\  .5  2  3  6\r\n"
      "Neg -.25 -4  1 -4\r\n";
  const LedgerRun run = board.run({"list", "--json", "--by", "name"});
  EXPECT_EQ(run.status, 0);
  // JSON wants a digit before the point, so .5 becomes 0.5 and -.25 becomes -0.25, while
  // 1.333333E-02 is already a JSON number and stays as it is. Quote and backslash in a name are
  // escaped.
  EXPECT_EQ(run.out,
            "[\n"
            "  {\"name\": \"D\\\"q\\\\\", \"messagesPerCall\": 0.5, \"callsPerMessage\": 2, "
            "\"messages\": 3, \"calls\": 6},\n"
            "  {\"name\": \"Eve\", \"messagesPerCall\": 1.333333E-02, \"callsPerMessage\": 75, "
            "\"messages\": 1, \"calls\": 75},\n"
            "  {\"name\": \"Neg\", \"messagesPerCall\": -0.25, \"callsPerMessage\": -4, "
            "\"messages\": 1, \"calls\": -4}\n"
            "]\n");
}

TEST(LedgerList, FitsEightyColumnsWithTheLongestNamesAndFigures) {
  LedgerBoard board;
  // Four figures of 13 characters take 52 of the 79 columns before any blanks, so the 60-letter
  // name has to be cut; the last check wants at least ten letters of it left.
  board.fake.files.files[kLedgerPath] =
      std::string(60, 'N') + " -1.234568E+07 -1.234568E+07 -1.234568E+07 -1.234568E+07\r\n";
  const LedgerRun run = board.run({"list"});
  ASSERT_EQ(run.status, 0);
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    EXPECT_LE(end - start, 79U) << run.out.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_NE(run.out.find("NNNNNNNNNN"), std::string::npos);
}

TEST(LedgerList, ReadsTheWorkFileAsTheDoorsRepairWouldMakeItTheLedger) {
  LedgerBoard board;
  board.fake.files.files[kWorkPath] = "Ann  .5  2  3  6\r\n";
  const LedgerRun run = board.run({"list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Ann"), std::string::npos);
  EXPECT_FALSE(board.fake.files.fileBytes(kLedgerPath));  // a reader repairs nothing
}

TEST(LedgerList, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::optional<std::string> ledger;
    host::DosError lock = host::DosError::none;
  };
  // The second ledger begins with a sound line, yet nothing may reach the output: the table is
  // printed whole or not at all.
  const std::vector<Case> cases = {
      {"no ledger", std::nullopt},
      {"a line the door refuses", "Ann  .5  2  3  6\r\n" + std::string(32767, 'x') + "\r\n"},
      {"the lock kept by another", "Ann  .5  2  3  6\r\n", host::DosError::lockViolation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LedgerBoard board;
    if (c.ledger) board.fake.files.files[kLedgerPath] = *c.ledger;
    board.fake.files.lockAnswer = c.lock;
    const LedgerRun run = board.run({"list"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

TEST(LedgerOptions, RefusesABadCommandLineWithTheUsage) {
  // A --top of 0 or 1000 is out of range, though 100 is accepted above, and --json is refused for
  // check though list takes it. Status 2 also stands for other failures, so the usage text is what
  // marks a bad command line.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"lst"},
                                             {"list", "--top", "0"},
                                             {"list", "--top", "x"},
                                             {"list", "--by", "age"},
                                             {"remove"},
                                             {"remove", "a", "b"},
                                             {"bulletin"},
                                             {"bulletin", "--top", "1000", "f"},
                                             {"lock"},
                                             {"check", "--json"},
                                             {"--dir"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    LedgerBoard board;
    const LedgerRun run = board.run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: tolvy-ledger"), std::string::npos);
  }
}

// A sysop reads it on an 80-column terminal.
TEST(LedgerUsage, FitsSeventyNineColumns) {
  std::istringstream text{std::string(ledger::usageText())};
  for (std::string line; std::getline(text, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace tolvy::testing
