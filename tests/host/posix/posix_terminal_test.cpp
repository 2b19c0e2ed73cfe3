#include "host/posix/posix_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/pty_child.h"
#include "tests/support/wait_until.h"

namespace tolvy::host {
namespace {

using namespace std::chrono_literals;
using tolvy::testing::Cue;
using tolvy::testing::PtyChild;
using tolvy::testing::waitUntil;

bool echoes(const termios& mode) {
  return (mode.c_lflag & ECHO) != 0;
}

bool signalKeysOn(const termios& mode) {
  return (mode.c_lflag & ISIG) != 0;
}

TEST(PosixTerminal, ProgramModeHidesEchoAndCursorUntilItIsLeft) {
  PtyChild child(80, 25, [](const Cue& cue) {
    PosixTerminal terminal;
    terminal.enterProgramMode();
    terminal.flushDisplay();
    terminal.writeStandardOutput("entered");
    cue.wait();
    terminal.leaveProgramMode();
    terminal.writeStandardOutput("left");
    cue.wait();
    return std::string();
  });
  ASSERT_TRUE(child.waitForOutput("entered"));
  EXPECT_FALSE(echoes(child.mode()));
  EXPECT_NE(child.output.find("\x1b[?25l"), std::string::npos);
  child.cue();
  ASSERT_TRUE(child.waitForOutput("left"));
  EXPECT_TRUE(echoes(child.mode()));
  EXPECT_NE(child.output.find("\x1b[?25h"), std::string::npos);
  child.cue();
  EXPECT_EQ(child.wait(), 0);
}

TEST(PosixTerminal, AnEndingSignalGivesTheTerminalBackBeforeItEndsTheProcess) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::testing::Message() << "signal " << signal);
    PtyChild child(80, 25, [](const Cue&) {
      PosixTerminal terminal;
      terminal.enterProgramMode();
      terminal.placeCursor({3, 4}, false);
      terminal.flushDisplay();
      terminal.writeStandardOutput("entered");
      for (;;) ::pause();
      return std::string();
    });
    ASSERT_TRUE(child.waitForOutput("entered"));
    ASSERT_FALSE(echoes(child.mode()));
    child.output.clear();
    ::kill(child.pid(), signal);
    const int status = child.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    EXPECT_TRUE(echoes(child.mode()));
    EXPECT_TRUE(child.waitForOutput("\x1b[?25h", 1s));
  }
}

// The closing prompt's key, on a child in program mode, after the test's cue; the child
// reports whether any byte was left to read after the key, and which of the signal keys and
// the echo are on once it is back in program mode.
std::string closingPromptKey(const Cue& cue) {
  PosixTerminal terminal;
  terminal.enterProgramMode();
  terminal.writeStandardOutput("ready");
  cue.wait();
  terminal.pauseThenWaitForKey(100ms);
  ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
  char left = 0;
  const bool spilled = ::read(0, &left, 1) == 1;
  termios mode{};
  ::tcgetattr(0, &mode);
  return std::string(spilled ? "spilled" : "clean") + ((mode.c_lflag & ISIG) ? " signals" : "") +
         ((mode.c_lflag & ECHO) ? " echo" : "");
}

TEST(PosixTerminal, ClosingPromptDropsTheKeysTypedBeforeIt) {
  PtyChild child(80, 25, closingPromptKey);
  ASSERT_TRUE(child.waitForOutput("ready"));
  const std::string_view early = "typed early\n";
  child.type(early);
  ASSERT_TRUE(
      waitUntil([&] { return child.pendingInput() == static_cast<int>(early.size()); }, 5s));
  child.cue();
  // The signal keys go off once the pause is over and the keys before it are dropped.
  ASSERT_TRUE(waitUntil([&] { return !signalKeysOn(child.mode()); }, 5s));
  child.type("k");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "clean signals");
}

TEST(PosixTerminal, ClosingPromptTakesCtrlCAsAKey) {
  PtyChild child(80, 25, closingPromptKey);
  ASSERT_TRUE(child.waitForOutput("ready"));
  child.cue();
  ASSERT_TRUE(waitUntil([&] { return !signalKeysOn(child.mode()); }, 5s));
  child.type("\x03\x1b[A");
  EXPECT_EQ(child.wait(), 0);  // Ctrl-C did not end it
  // Whatever the key brought with it is gone, and the program's mode is back.
  EXPECT_EQ(child.report(), "clean signals");
}

TEST(PosixTerminal, TakesTheTextModeThatFitsTheTerminal) {
  PtyChild child(132, 45, [](const Cue&) {
    const std::optional<TextSize> size = PosixTerminal().displaySize();
    return size ? std::to_string(size->columns) + 'x' + std::to_string(size->rows) : "none";
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "80x43");
}

// The cursor position the terminal answers with, as "row,column", or "none".
std::string askedCursor(std::chrono::milliseconds timeout) {
  PosixTerminal terminal;
  terminal.enterProgramMode();
  const std::optional<CursorPosition> answer = terminal.askCursorPosition(timeout);
  return answer ? std::to_string(answer->row) + ',' + std::to_string(answer->column) : "none";
}

TEST(PosixTerminal, AsksTheTerminalForItsCursor) {
  PtyChild child(132, 45, [](const Cue&) { return askedCursor(2000ms); });
  ASSERT_TRUE(child.waitForOutput("\x1b[6n"));
  child.type("\x1b[7;9R");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "7,9");
}

TEST(PosixTerminal, GivesUpOnTheCursorAfterTheTimeout) {
  PtyChild child(132, 45, [](const Cue&) { return askedCursor(200ms); });
  ASSERT_TRUE(child.waitForOutput("\x1b[6n"));
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "none");
}

}  // namespace
}  // namespace tolvy::host
