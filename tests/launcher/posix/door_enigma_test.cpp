// ENiGMA½'s drop file says 0 messages for every caller: the launcher takes the caller's post
// count from the board's user database instead, beside the live board.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "launcher/drop_lines.h"
#include "tests/launcher/posix/door_board.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

using namespace std::chrono_literals;

// A user database in ENiGMA½'s schema, in WAL mode as the board keeps it.
class EnigmaDatabase {
 public:
  // Leaves board_ open once the tables are filled, so that the WAL files stay beside the database
  // as with a running board. User 1 has 12 posts, user 2 has no post_count row at all, and user 3
  // has a count that the VARCHAR column keeps as the text 7.0.
  explicit EnigmaDatabase(const std::string& path) : path_(path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    board_ = open();
    execute(board_,
            "PRAGMA journal_mode = WAL;"
            "CREATE TABLE user (id INTEGER PRIMARY KEY, user_name VARCHAR NOT NULL,"
            "  UNIQUE(user_name));"
            "CREATE TABLE user_property (user_id INTEGER NOT NULL, prop_name VARCHAR NOT NULL,"
            "  prop_value VARCHAR, UNIQUE(user_id, prop_name),"
            "  FOREIGN KEY(user_id) REFERENCES user(id) ON DELETE CASCADE);"
            "INSERT INTO user VALUES (1, 'ann'), (2, 'bob'), (3, 'cat');"
            "INSERT INTO user_property VALUES (1, 'post_count', '12'), (1, 'login_count', '20'),"
            "  (2, 'login_count', '5'), (3, 'post_count', '7.0');");
  }
  // Closing writer_ rolls its open transaction back, so the 99 of holdAWrite is never committed.
  ~EnigmaDatabase() {
    if (writer_ != nullptr) sqlite3_close(writer_);
    if (board_ != nullptr) sqlite3_close(board_);
  }
  EnigmaDatabase(const EnigmaDatabase&) = delete;
  EnigmaDatabase& operator=(const EnigmaDatabase&) = delete;

  /// The board writes a post count, and holds its transaction open.
  void holdAWrite() {
    // A second connection, because the write has to be pending while board_ stays open as well.
    // BEGIN IMMEDIATE takes the write lock at once, and with no COMMIT the committed count remains
    // 12.
    writer_ = open();
    execute(writer_,
            "BEGIN IMMEDIATE;"
            "UPDATE user_property SET prop_value = '99' WHERE user_id = 1 AND"
            "  prop_name = 'post_count';");
  }
  /// The board stops: its last connection goes, and with it the WAL files.
  void closeBoard() {
    sqlite3_close(board_);
    // Cleared so that the destructor does not close the same connection again.
    board_ = nullptr;
  }

 private:
  sqlite3* open() const {
    sqlite3* database = nullptr;
    // sqlite3_open creates a file that is missing, which is how the constructor's call makes the
    // database; the call in holdAWrite then opens the same one.
    if (sqlite3_open(path_.c_str(), &database) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + path_);
    }
    return database;
  }
  static void execute(sqlite3* database, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      // Copied before sqlite3_free, since the exception outlives SQLite's buffer.
      const std::string message = error != nullptr ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(message);
    }
  }

  std::string path_;
  sqlite3* board_ = nullptr;
  sqlite3* writer_ = nullptr;
};

// DOOR.SYS as ENiGMA½ writes it: CR LF, line 26 the user's id, line 52 "0".
std::string enigmaDropFile(std::string_view name, std::string_view userLine) {
  // The drop file gives 20 calls and 0 messages, so a message count other than 0 in the ledger or
  // log must come from the database.
  return launcher::withDropLine(dropFileBytes(52, name, "20", "0"), 26, userLine);
}

TEST(DoorEnigma, TakesThePostCountFromTheUserDatabase) {
  struct Case {
    std::string what;
    std::string userLine;
    std::string messages;
    int exitCode;
    std::string ledger;
  } cases[] = {
      {"a user with posts", "1", "12", 0, "Ann  .6  1.666667  12  20\r\n"},
      {"a user without posts", "2", "0", 1, ""},
      {"a count stored as 7.0", "3", "7", 0, "Ann  .35  2.857143  7  20\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorBoard board;
    EnigmaDatabase database(board.ledger().pathOf("db/user.sqlite3"));
    board.writeDropFile("node1/DOOR.SYS", enigmaDropFile("Ann", c.userLine));
    const RunResult result =
        board.run({"--enigma-db", "db/user.sqlite3", board.pathOf("node1/DOOR.SYS")});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"), c.ledger);
    ASSERT_EQ(board.logLines().size(), 1u);
    // User 2's login_count is 5, yet the log must say 20 calls: that figure stays the drop file's.
    EXPECT_NE(board.logLines()[0].find(" calls=\"20\" messages=\"" + c.messages + "\" "),
              std::string::npos)
        << board.logLines()[0];
  }
}

// WAL mode: a reader sees the last committed count, whatever the board holds open.
TEST(DoorEnigma, ReadsBesideABoardThatHoldsAWriteOpen) {
  DoorBoard board;
  EnigmaDatabase database(board.ledger().pathOf("db/user.sqlite3"));
  // Has to come before the run, so that the write lock is held for the whole time the launcher
  // reads.
  database.holdAWrite();
  board.writeDropFile("node1/DOOR.SYS", enigmaDropFile("Ann", "1"));
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = board.run(
      {"--enigma-db", board.ledger().pathOf("db/user.sqlite3"), board.pathOf("node1/DOOR.SYS")});
  // The lock is not released until the test ends, so a reader that waited for it would show up
  // here as a slow run.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  // 12 posts give .6; the uncommitted 99 would have given 4.95.
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann  .6  1.666667  12  20\r\n");
}

TEST(DoorEnigma, ReadsADatabaseTheBoardHasClosed) {
  DoorBoard board;
  EnigmaDatabase database(board.ledger().pathOf("db/user.sqlite3"));
  // With no other connection open, SQLite folds the WAL into the database and removes it, so the
  // launcher finds the main file alone, still marked as WAL mode.
  database.closeBoard();
  board.writeDropFile("node1/DOOR.SYS", enigmaDropFile("Ann", "1"));
  const RunResult result =
      board.run({"--enigma-db", "db/user.sqlite3", board.pathOf("node1/DOOR.SYS")});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
}

TEST(DoorEnigma, ADatabaseItCannotReadOrAUserItLacksEndsWithStatusTwo) {
  DoorBoard board;
  EnigmaDatabase database(board.ledger().pathOf("db/user.sqlite3"));
  // Long enough to hold a database header but without one, so it is the content that is refused
  // and not the size.
  board.ledger().writeFile("db/not-a-database", std::string(4096, 'x'));
  const std::string path = board.ledger().pathOf("db/user.sqlite3");
  struct Case {
    std::string what;
    std::string database;  // as given to --enigma-db, relative to the ledger directory
    std::string userLine;
    std::string reason;
  } cases[] = {
      {"a missing file", "db/none.sqlite3", "1", "No such file or directory"},
      {"no database", "db/not-a-database", "1", "file is not a database"},
      {"a directory", "db", "1", "not a regular file"},
      {"no such user", "db/user.sqlite3", "99", "it has no user 99"},
      {"no number", "db/user.sqlite3", "ann", "line 26 of the drop file is no user number"},
      {"an empty line", "db/user.sqlite3", "", "line 26 of the drop file is no user number"},
  };
  // The cases share one board and its log grows with each run, so the newest line is the one to
  // check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board.writeDropFile("node1/DOOR.SYS", enigmaDropFile("Ann", c.userLine));
    const RunResult result = board.run({"--enigma-db", c.database, board.pathOf("node1/DOOR.SYS")});
    // The option is given relative to the ledger directory, but the message must name the full
    // path.
    const std::string message =
        "cannot read the user database " + board.ledger().pathOf(c.database) + ": " + c.reason;
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "tolvy-door: " + message + "\n");
    EXPECT_EQ(result.standardOutput, "");  // tolvy did not run
    EXPECT_TRUE(board.logLines().back().ends_with(" error=\"" + message + "\""))
        << board.logLines().back();
  }
  // Checked once after all the refusals: none of them may have touched the empty ledger.
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "");
}

// A count below 0 is no figure, in whatever form the database holds it (a column without a
// type keeps integers and reals as they were written): refused as a word would be.
TEST(DoorEnigma, ANegativePostCountIsRefusedAsNoNumber) {
  // The tables are made by hand here because the VARCHAR column of EnigmaDatabase would turn -5
  // and -5.0 into text.
  DoorBoard board;
  const std::string path = board.ledger().pathOf("db/user.sqlite3");
  std::filesystem::create_directories(board.ledger().pathOf("db"));
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
  // One user for each form: an integer, a real, a text, and the smallest 64-bit integer, which has
  // no positive counterpart, so a check that negates the count first would overflow.
  ASSERT_EQ(sqlite3_exec(database,
                         "CREATE TABLE user (id INTEGER PRIMARY KEY, user_name VARCHAR);"
                         "CREATE TABLE user_property (user_id INTEGER, prop_name VARCHAR,"
                         "  prop_value);"
                         "INSERT INTO user VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd');"
                         "INSERT INTO user_property VALUES (1, 'post_count', -5),"
                         "  (2, 'post_count', -5.0), (3, 'post_count', '-5'),"
                         "  (4, 'post_count', -9223372036854775808);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(database);
  // A record already in place shows that a refused run neither adds to the ledger nor empties it.
  board.ledger().writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  for (const std::string user : {"1", "2", "3", "4"}) {
    SCOPED_TRACE("user " + user);
    board.writeDropFile("node1/DOOR.SYS", enigmaDropFile("Ann", user));
    const RunResult result =
        board.run({"--enigma-db", "db/user.sqlite3", board.pathOf("node1/DOOR.SYS")});
    std::string message = "cannot read the user database " + path;
    message += ": the post count of user " + user + " is no number";
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "tolvy-door: " + message + "\n");
    EXPECT_EQ(result.standardOutput, "");  // tolvy did not run
    EXPECT_TRUE(board.logLines().back().ends_with(" error=\"" + message + "\""))
        << board.logLines().back();
  }
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Bob  1  1  2  2\r\n");
}

}  // namespace
}  // namespace tolvy::testing
