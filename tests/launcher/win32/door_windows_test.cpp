// tolvy-door.exe as Windows boards run it: a board of the tests' own hands it the caller's
// socket, on the board's console (as Mystic does) or on a new one (as GameSrv does), and the
// caller receives the bytes tolvy writes to redirected output on every system, after the
// screen is cleared; Synchronet's "Standard" I/O method connects pipes instead.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "launcher/hold.h"
#include "tests/e2e/board_run.h"
#include "tests/launcher/door_log.h"
#include "tests/launcher/win32/windows_board.h"
#include "tests/support/drop_files.h"

namespace tolvy::testing {
namespace {

using launcher::kHoldPrompt;
constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";

std::string absolute(const std::string& path) {
  wchar_t found[MAX_PATH];
  const std::wstring wide(path.begin(), path.end());  // the build's paths are ASCII
  const DWORD length = ::GetFullPathNameW(wide.c_str(), MAX_PATH, found, nullptr);
  return std::string(found, found + length);
}

std::string inQuotes(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A caller of the test board: the board started on a console of its own, its door's
// command line the launcher and the arguments given, with %H and %P as the board fills them.
struct BoardCall {
  std::unique_ptr<RunningProgram> board;
  std::unique_ptr<CallerConnection> caller;
};

// With `synchronous`, the board makes its sockets without WSA_FLAG_OVERLAPPED.
BoardCall callBoard(const WindowsBoard& board, std::string_view node, std::string_view console,
                    std::string_view emulation, std::string_view name, std::string_view calls,
                    std::string_view messages, const std::vector<std::string>& doorArguments,
                    bool synchronous = false) {
  board.makeDirectory(node);
  const std::string portFile = board.pathOf(std::string(node) + "/port");
  std::vector<std::string> arguments;
  if (synchronous) arguments.emplace_back("--synchronous");
  arguments.insert(arguments.end(),
                   {inQuotes(portFile), inQuotes(board.pathOf(node)), std::string(console),
                    std::string(emulation), inQuotes(name), std::string(calls),
                    std::string(messages), inQuotes(absolute(TOLVY_DOOR_BINARY))});
  for (const std::string& option : board.boardOptions()) arguments.push_back(inQuotes(option));
  arguments.insert(arguments.end(), doorArguments.begin(), doorArguments.end());
  BoardCall call;
  call.board = std::make_unique<RunningProgram>(TOLVY_BOARD_BINARY, board.pathOf(""), arguments,
                                                StartOptions{.console = Console::fresh});
  const std::optional<int> port = boardPort(portFile);
  if (!port) {
    ADD_FAILURE() << "the board did not listen: " << board.ledger().readFile("port").value_or("");
    return call;
  }
  call.caller = std::make_unique<CallerConnection>(*port);
  return call;
}

// A path as the log writes it: each backslash escaped.
std::string logged(std::string_view path) {
  std::string text;
  for (const char c : path) {
    if (c == '\\') text += '\\';
    text += c;
  }
  return text;
}

std::string redirectedBytes(std::string_view fixtureName) {
  return fixtureFile("expected/" + std::string(fixtureName) + ".out").value_or("no fixture");
}

struct BoardStyle {
  std::string what;
  std::string console;  // the door's: the board's own, or a new one
  std::string emulation;
  std::vector<std::string> arguments;  // after the board's --dir and --log
  bool cleared;
  std::string fixture;  // the real board's drop file whose caller calls
  int status;
  std::string logged;  // the log line's end
};

// The board writes the caller of the fixture's drop file: lines 10, 16 and 52 as it has them.
struct Caller {
  std::string name;
  std::string calls;
  std::string messages;
};

Caller callerOf(const std::string& fixtureName) {
  const std::string bytes = fixture(fixtureName);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end == std::string::npos ? bytes.size() : end + 2;
  }
  return {lines.at(9), lines.at(15), lines.at(51)};
}

TEST(DoorOnWindows, EachBoardStylesCallerReceivesTheRedirectedBytesAfterTheClear) {
  const std::string report = " report=\"4.854369E-03 206\"";
  const BoardStyle styles[] = {
      {"Mystic: --socket on the board's console",
       "own",
       "1",
       {"--socket", "%H", "--telnet", "%P\\DOOR.SYS"},
       true,
       "crlf-52.sys",
       0,
       report},
      {"GameSrv: DOOR32.SYS on a new console",
       "new",
       "1",
       {"--door32", "%PDOOR32.SYS", "--telnet", "%PDOOR.SYS"},
       true,
       "crlf-52.sys",
       0,
       report},
      {"an ASCII caller by DOOR32.SYS",
       "own",
       "0",
       {"--door32", "%PDOOR32.SYS", "%PDOOR.SYS"},
       false,
       "crlf-52.sys",
       0,
       report},
      {"a failure report, held without --no-wait",
       "own",
       "1",
       {"--socket", "%H", "--telnet", "%PDOOR.SYS"},
       true,
       "crlf-52-no-messages.sys",
       1,
       " failure=\"Division by zero in module TOLVY10  at address 0006:0001\""},
  };
  for (const BoardStyle& style : styles) {
    SCOPED_TRACE(style.what);
    WindowsBoard board;
    board.ledger().writeFile("tolvy.dat", fixtureFile("ledgers/sysop.dat").value_or(""));
    const Caller caller = callerOf(style.fixture);
    BoardCall call = callBoard(board, "node1", style.console, style.emulation, caller.name,
                               caller.calls, caller.messages, style.arguments);
    ASSERT_TRUE(call.caller);
    const std::string expected =
        (style.cleared ? std::string(kClearScreen) : "") + redirectedBytes(style.fixture);
    EXPECT_EQ(call.caller->receiveUntil(kHoldPrompt), expected + std::string(kHoldPrompt));
    // Negotiation from the caller's client is no key; a key is.
    call.caller->send("\xFF\xFD\x01\xFF\xFB\x1F");
    EXPECT_FALSE(call.board->waitForExit(std::chrono::milliseconds(300)));
    call.caller->send("x");
    EXPECT_EQ(call.board->waitForExit(), style.status) << call.board->standardError();
    EXPECT_EQ(call.caller->receiveToEnd(), expected + std::string(kHoldPrompt) + "\r\n");
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"),
              fixtureFile("expected/" + style.fixture + ".dat"));
    ASSERT_EQ(board.logLines().size(), 1u);
    EXPECT_EQ(withoutTime(board.logLines()[0]),
              "drop=\"" + logged(board.pathOf("node1\\DOOR.SYS")) + "\" user=\"" + caller.name +
                  "\" calls=\"" + caller.calls + "\" messages=\"" + caller.messages + "\"" +
                  style.logged);
    EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
  }
}

// Ten callers on ten nodes at once, one ledger: each gets the screen, and every record is kept.
TEST(DoorOnWindows, TenCallersAtOnceOnOneLedgerKeepEveryRecord) {
  WindowsBoard board;
  constexpr int kCallers = 10;
  std::vector<BoardCall> calls;
  for (int node = 1; node <= kCallers; ++node) {
    calls.push_back(callBoard(board, "node" + std::to_string(node), node % 2 == 0 ? "new" : "own",
                              "1", "CALLER " + std::to_string(node), std::to_string(node * 10),
                              std::to_string(node),
                              {"--socket", "%H", "--telnet", "--no-wait", "%PDOOR.SYS"}));
    ASSERT_TRUE(calls.back().caller);
  }
  for (BoardCall& call : calls) {
    EXPECT_TRUE(call.caller->receiveUntil(kHoldPrompt)
                    .ends_with(" .1            10 \r\n" + std::string(kHoldPrompt)));
  }
  for (BoardCall& call : calls) call.caller->send("x");
  for (BoardCall& call : calls) EXPECT_EQ(call.board->waitForExit(), 0);
  std::string ledger = board.ledger().readFile("tolvy.dat").value_or("");
  for (int node = 1; node <= kCallers; ++node) {
    const std::string record = "CALLER " + std::to_string(node) + "  .1  10  " +
                               std::to_string(node) + "  " + std::to_string(node * 10) + "\r\n";
    EXPECT_NE(ledger.find(record), std::string::npos) << record;
  }
  EXPECT_EQ(std::count(ledger.begin(), ledger.end(), '\n'), kCallers);
  EXPECT_EQ(board.logLines().size(), static_cast<std::size_t>(kCallers));
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

TEST(DoorOnWindows, ACallerWhoHangsUpAtTheHoldEndsIt) {
  WindowsBoard board;
  BoardCall call = callBoard(board, "node1", "own", "1", "Ann Lee", "20", "10",
                             {"--socket", "%H", "--telnet", "%PDOOR.SYS"});
  ASSERT_TRUE(call.caller);
  call.caller->receiveUntil(kHoldPrompt);
  call.caller->hangUp();
  EXPECT_EQ(call.board->waitForExit(std::chrono::seconds(5)), 0);
  ASSERT_EQ(board.logLines().size(), 1u);
  EXPECT_TRUE(board.logLines()[0].ends_with(" report=\".5 2\"")) << board.logLines()[0];
}

// A board that makes its socket without WSA_FLAG_OVERLAPPED hands over a handle on which no
// read can be waited for with a deadline; the hold still ends at the pause, by a key and by
// a hang-up, on the board's console and on a new one.
TEST(DoorOnWindows, OnASocketMadeWithoutOverlappedTheHoldEndsByPauseKeyAndHangUp) {
  enum class End { pause, key, hangUp };
  struct Case {
    std::string what;
    std::string console;
    End end;
    std::string pause;
  } cases[] = {
      {"no key: the pause", "own", End::pause, "2"},
      {"no key on a new console: the pause", "new", End::pause, "2"},
      {"a key", "own", End::key, "300"},
      {"a hang-up", "own", End::hangUp, "300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowsBoard board;
    BoardCall call =
        callBoard(board, "node1", c.console, "1", "Ann Lee", "20", "10",
                  {"--socket", "%H", "--telnet", "--pause", c.pause, "%PDOOR.SYS"}, true);
    ASSERT_TRUE(call.caller);
    const std::string shown = call.caller->receiveUntil(kHoldPrompt);
    ASSERT_TRUE(shown.ends_with(" .5            2 \r\n" + std::string(kHoldPrompt))) << shown;
    const auto promptShown = std::chrono::steady_clock::now();
    if (c.end == End::key) call.caller->send("x");
    if (c.end == End::hangUp) call.caller->hangUp();
    // Far less than a pause of 300 s, and than a caller's patience.
    EXPECT_EQ(call.board->waitForExit(std::chrono::seconds(60)), 0) << call.board->standardError();
    if (c.end == End::pause) {
      EXPECT_GE(std::chrono::steady_clock::now() - promptShown, std::chrono::seconds(2));
    }
    if (c.end != End::hangUp) {
      EXPECT_EQ(call.caller->receiveToEnd(), shown + "\r\n");
    }
    ASSERT_EQ(board.logLines().size(), 1u);
    EXPECT_TRUE(board.logLines()[0].ends_with(" report=\".5 2\"")) << board.logLines()[0];
    EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann Lee  .5  2  10  20\r\n");
    EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
  }
}

// Synchronet's "Standard" I/O method and WWIV's "STDIO" mode: the door's standard handles are
// pipes the board reads and writes, and the launcher passes them on to tolvy.
TEST(DoorOnWindows, OnTheBoardsPipesTheCallerReceivesTheRedirectedBytesAndItsKeyEndsTheHold) {
  WindowsBoard board;
  board.writeDropFile("node1/DOOR.SYS", fixture("crlf-52.sys"));
  std::vector<std::string> arguments = board.boardOptions();
  arguments.insert(arguments.end(), {"--no-wait", board.pathOf("node1\\DOOR.SYS")});
  RunningProgram door(TOLVY_DOOR_BINARY, board.pathOf(""), arguments,
                      {.console = Console::none, .pipes = true});
  const std::string expected = redirectedBytes("crlf-52.sys") + std::string(kHoldPrompt);
  EXPECT_EQ(door.receiveUntil(kHoldPrompt), expected);
  EXPECT_FALSE(door.waitForExit(std::chrono::milliseconds(300)));
  door.send("x");
  EXPECT_EQ(door.waitForExit(), 0) << door.standardError();
  EXPECT_EQ(door.receiveToEnd(), expected + "\r\n");
  EXPECT_EQ(door.standardError(), "");
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"),
            "CORPORAL CLEGG  4.854369E-03  206  10  2060\r\n");
}

// Boards put quotes around a path that holds a blank; the quotes are no part of the name.
TEST(DoorOnWindows, TakesQuotedPathsWithBlanks) {
  WindowsBoard board;
  board.writeDropFile("node 1/DOOR.SYS", fixture("crlf-52.sys"));
  const RunResult result = board.run(
      {"--log=\"tolvy door.log\"", "--no-wait", inQuotes(board.pathOf("node 1\\DOOR.SYS"))});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, redirectedBytes("crlf-52.sys"));
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"),
            "CORPORAL CLEGG  4.854369E-03  206  10  2060\r\n");
  EXPECT_TRUE(board.ledger().exists("tolvy door.log"));
}

// Windows spells it ComSpec; whatever the case, tolvy does the swap with its own interpreter.
TEST(DoorOnWindows, RemovesTheBoardsComspecInAnyLetterCase) {
  WindowsBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann Lee", "20", "10"));
  const RunResult result = board.run({board.pathOf("node1\\DOOR.SYS")},
                                     {"ComSpec=" + board.pathOf("no-interpreter.exe")});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Ann Lee  .5  2  10  20\r\n");
}

bool setReadOnly(const std::string& path, bool readOnly) {
  const std::wstring wide(path.begin(), path.end());  // the test's paths are ASCII
  return ::SetFileAttributesW(wide.c_str(),
                              readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}

// The read-only attribute keeps tolvy from replacing the ledger: the report was shown, but
// the run is a failure, and the log says so.
TEST(DoorOnWindows, AReadOnlyLedgerEndsWithStatusOneAndSaysSoInTheLog) {
  WindowsBoard board;
  board.ledger().writeFile("tolvy.dat", "Bob  1  1  2  2\r\n");
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann Lee", "20", "10"));
  ASSERT_TRUE(setReadOnly(board.ledger().pathOf("tolvy.dat"), true));
  const RunResult result = board.run({board.pathOf("node1\\DOOR.SYS")});
  setReadOnly(board.ledger().pathOf("tolvy.dat"), false);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "Bob  1  1  2  2\r\n");
  ASSERT_EQ(board.logLines().size(), 1u);
  EXPECT_TRUE(board.logLines()[0].ends_with(
      " report=\".5 2\" failure=\"the ledger was not replaced: tolvy.dat is as it was, the update "
      "is left in tolvy.tmp\""))
      << board.logLines()[0];
}

// A ledger directory of a path one character longer than tolvy can name the drop file's copy
// under is refused by the launcher, which says so, before tolvy could fail on the drop file.
// The length is the path's after its drive, "C:".
TEST(DoorOnWindows, ALedgerDirectoryTooLongForTolvysNamesIsRefusedFirst) {
  WindowsBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann Lee", "20", "10"));
  for (const std::size_t length : {std::size_t{105}, std::size_t{106}}) {
    SCOPED_TRACE(length);
    // DOS names of eight letters, then one of what is left.
    std::string directory = absolute(board.ledger().path());
    while (directory.size() + 9 < length + 2) directory += "\\AAAAAAAA";
    directory += "\\" + std::string(length + 2 - directory.size() - 1, 'B');
    ASSERT_EQ(directory.size(), length + 2);
    std::filesystem::create_directories(std::filesystem::path(directory));
    const std::string ledger = directory + "\\tolvy.dat";
    std::ofstream{std::filesystem::path(ledger)}.flush();
    const RunResult result = board.run({"--dir", directory, "--log", directory + "\\tolvy-door.log",
                                        board.pathOf("node1\\DOOR.SYS")});
    std::ifstream written{std::filesystem::path(ledger), std::ios::binary};
    const std::string records{std::istreambuf_iterator<char>(written), {}};
    if (length == 105) {
      EXPECT_EQ(result.exitCode, 0) << result.standardError;
      EXPECT_EQ(records, "Ann Lee  .5  2  10  20\r\n");
    } else {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_TRUE(result.standardError.ends_with(
          ": 106 characters after the drive, where tolvy's names allow 105: use a shorter path\n"))
          << result.standardError;
      EXPECT_EQ(records, "");
    }
  }
}

TEST(DoorOnWindows, ItsOwnErrorsExitWithTwoAndRunNoTolvy) {
  WindowsBoard board;
  board.writeDropFile("node1/DOOR.SYS", dropFileBytes(52, "Ann Lee", "20", "10"));
  board.writeDropFile("node1/user.sqlite3", "");
  const std::string dropFile = board.pathOf("node1\\DOOR.SYS");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--socket", "9999", dropFile},
       "cannot use the caller's socket, handle 9999: it is not open"},
      {{board.pathOf("node2\\DOOR.SYS")},
       "cannot read the drop file " + board.pathOf("node2\\DOOR.SYS") +
           ": No such file or directory"},
      {{"--enigma-db", board.pathOf("node1\\user.sqlite3"), dropFile},
       "cannot read the user database " + board.pathOf("node1\\user.sqlite3") +
           ": this build of tolvy-door reads no ENiGMA user database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult result = board.run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "tolvy-door: " + c.message + "\n");
    EXPECT_EQ(result.standardOutput, "");
  }
  EXPECT_EQ(board.ledger().readFile("tolvy.dat"), "");
  EXPECT_EQ(board.copiesLeft(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tolvy::testing
