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

#include "tests/support/wait_until.h"

namespace tolvy::host {
namespace {

using namespace std::chrono_literals;
using tolvy::testing::waitUntil;

// Keeps a descriptor clear of 0 to 2, which the child is about to replace; the test runner
// may have been started with them closed.
int aboveStandardHandles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD, 3);
  ::close(fd);
  return moved;
}

// The child's end of a pipe on which the test says it has looked at the terminal.
class Cue {
 public:
  explicit Cue(int fd) : fd_(fd) {}
  /// Waits for the test's cue, ten seconds at most.
  void wait() const {
    pollfd watched{fd_, POLLIN, 0};
    char byte = 0;
    if (::poll(&watched, 1, 10'000) == 1) (void)!::read(fd_, &byte, 1);
  }

 private:
  int fd_;
};

// A child process whose standard input and output are a pseudo-terminal that it controls;
// the test plays the terminal on the other side, reads what the child reports on a pipe and
// cues it on another.
class PtyChild {
 public:
  PtyChild(unsigned short columns, unsigned short rows,
           std::function<std::string(const Cue&)> body) {
    master_ = aboveStandardHandles(::posix_openpt(O_RDWR | O_NOCTTY));
    EXPECT_GE(master_, 0);
    ::grantpt(master_);
    ::unlockpt(master_);
    slavePath_ = ::ptsname(master_);
    winsize window{rows, columns, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &window);
    int report[2];
    EXPECT_EQ(::pipe(report), 0);
    report[0] = aboveStandardHandles(report[0]);
    report[1] = aboveStandardHandles(report[1]);
    int cue[2];
    EXPECT_EQ(::pipe(cue), 0);
    cue[0] = aboveStandardHandles(cue[0]);
    cue[1] = aboveStandardHandles(cue[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(report[0]);
      ::close(cue[1]);
      ::setsid();
      const int slave = ::open(slavePath_.c_str(), O_RDWR);  // becomes the controlling terminal
      if (slave != 0) ::dup2(slave, 0);
      if (slave != 1) ::dup2(slave, 1);
      if (slave > 1) ::close(slave);
      ::close(master_);
      const std::string result = body(Cue(cue[0]));
      (void)!::write(report[1], result.data(), result.size());
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(cue[0]);
    report_ = report[0];
    cue_ = cue[1];
    observer_ = aboveStandardHandles(::open(slavePath_.c_str(), O_RDWR | O_NOCTTY));
  }
  ~PtyChild() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    ::close(observer_);
    ::close(cue_);
    ::close(report_);
    ::close(master_);
  }

  /// Reads what the child sent to the terminal until it holds the text.
  bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd watched{master_, POLLIN, 0};
      if (::poll(&watched, 1, 10) == 1) {
        char bytes[256];
        const ssize_t got = ::read(master_, bytes, sizeof bytes);
        if (got > 0) output.append(bytes, static_cast<std::size_t>(got));
      }
    }
    return true;
  }
  void type(std::string_view keys) { (void)!::write(master_, keys.data(), keys.size()); }
  /// Lets the child go on from its Cue::wait.
  void cue() { (void)!::write(cue_, "", 1); }
  /// Bytes typed that the child has not read yet.
  int pendingInput() const {
    int count = 0;
    ::ioctl(observer_, FIONREAD, &count);
    return count;
  }
  termios mode() const {
    termios current{};
    ::tcgetattr(observer_, &current);
    return current;
  }
  pid_t pid() const { return pid_; }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return status;
  }
  std::string report() {
    std::string text;
    char bytes[256];
    ssize_t got = 0;
    while ((got = ::read(report_, bytes, sizeof bytes)) > 0)
      text.append(bytes, static_cast<std::size_t>(got));
    return text;
  }

  std::string output;

 private:
  int master_ = -1;
  int observer_ = -1;
  int report_ = -1;
  int cue_ = -1;
  std::string slavePath_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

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
