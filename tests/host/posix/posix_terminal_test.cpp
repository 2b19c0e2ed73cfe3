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

TEST(PosixTerminal, ProgramModeTurnsEchoAndCursorOffAndLeavingGivesThemBack) {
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

TEST(PosixTerminal, HangUpAndTerminationGiveTheTerminalBackAndEndTheProcess) {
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

TEST(PosixTerminal, ClosingPromptKeyDropsEarlierKeysAndTakesCtrlCAsAKey) {
  PtyChild child(80, 25, [](const Cue& cue) {
    PosixTerminal terminal;
    terminal.enterProgramMode();
    terminal.writeStandardOutput("ready");
    cue.wait();
    terminal.pauseThenWaitForKey(100ms);
    // Whatever the key brought with it is gone, and the program's mode is back.
    ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
    char left = 0;
    const bool spilled = ::read(0, &left, 1) == 1;
    termios mode{};
    ::tcgetattr(0, &mode);
    return std::string(spilled ? "spilled" : "clean") + ((mode.c_lflag & ISIG) ? " signals" : "") +
           ((mode.c_lflag & ECHO) ? " echo" : "");
  });
  ASSERT_TRUE(child.waitForOutput("ready"));
  const std::string_view early = "typed early\n";
  child.type(early);
  ASSERT_TRUE(
      waitUntil([&] { return child.pendingInput() == static_cast<int>(early.size()); }, 5s));
  child.cue();
  // The signal keys go off once the pause is over and the keys before it are dropped.
  ASSERT_TRUE(waitUntil([&] { return !signalKeysOn(child.mode()); }, 5s));
  child.type("\x03\x1b[A");
  EXPECT_EQ(child.wait(), 0);  // Ctrl-C did not end it
  EXPECT_EQ(child.report(), "clean signals");
}

TEST(PosixTerminal, AsksTheTerminalForItsCursorAndGivesUpAfterTheTimeout) {
  PtyChild child(132, 45, [](const Cue&) {
    PosixTerminal terminal;
    const std::optional<TextSize> size = terminal.displaySize();
    terminal.enterProgramMode();
    const std::optional<CursorPosition> answered = terminal.askCursorPosition(2000ms);
    const std::optional<CursorPosition> silent = terminal.askCursorPosition(200ms);
    std::string report = std::to_string(size->columns);
    report += 'x';
    report += std::to_string(size->rows);
    if (answered) {
      report += ' ';
      report += std::to_string(answered->row);
      report += ',';
      report += std::to_string(answered->column);
    } else {
      report += " none";
    }
    report += silent ? " answered" : " silent";
    return report;
  });
  ASSERT_TRUE(child.waitForOutput("\x1b[6n"));
  child.type("\x1b[7;9R");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.report(), "80x43 7,9 silent");
}

}  // namespace
}  // namespace tolvy::host
