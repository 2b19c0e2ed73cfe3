/*
 * Runs a test body in a forked child whose standard input and output are a fresh pseudo-terminal,
 * while the parent keeps the master side and one end of each of two pipes. The body's result comes
 * back on the report pipe, and a byte on the cue pipe releases a waiting child. A separate
 * descriptor on the slave side answers questions about unread input and terminal mode. A child not
 * yet waited for is killed and reaped on destruction.
 */
#include "tests/support/pty_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace tolvy::testing {
namespace {

// Keeps a descriptor clear of 0 to 2, which the child is about to replace; the test runner
// may have been started with them closed.
int aboveStandardHandles(int fd) {
  // A failed open stays negative here, so the caller's check still sees it.
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD, 3);
  ::close(fd);
  return moved;
}

}  // namespace

void Cue::wait() const {
  pollfd watched{fd_, POLLIN, 0};
  char byte = 0;
  if (::poll(&watched, 1, 10'000) == 1) (void)!::read(fd_, &byte, 1);
}

PtyChild::PtyChild(unsigned short columns, unsigned short rows,
                   const std::function<std::string(const Cue&)>& body) {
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
  // The child calls setsid before opening the slave, because only a session leader without a
  // controlling terminal can gain one by opening it.
  if (pid_ == 0) {
    ::close(report[0]);
    ::close(cue[1]);
    ::setsid();
    const int slave = ::open(slavePath_.c_str(), O_RDWR);  // becomes the controlling terminal
    if (slave != 0) ::dup2(slave, 0);
    if (slave != 1) ::dup2(slave, 1);
    // A slave that landed on 0 or 1 is itself a standard handle and must stay open.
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
  // O_NOCTTY keeps the terminal from becoming the test runner's own.
  observer_ = aboveStandardHandles(::open(slavePath_.c_str(), O_RDWR | O_NOCTTY));
}

PtyChild::~PtyChild() {
  if (pid_ > 0 && !waited_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  ::close(observer_);
  ::close(cue_);
  ::close(report_);
  ::close(master_);
}

bool PtyChild::waitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (output.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Short polls bring the loop back to the deadline even when the child is silent.
    pollfd watched{master_, POLLIN, 0};
    if (::poll(&watched, 1, 10) == 1) {
      char bytes[256];
      const ssize_t got = ::read(master_, bytes, sizeof bytes);
      if (got > 0) output.append(bytes, static_cast<std::size_t>(got));
    }
  }
  return true;
}

void PtyChild::type(std::string_view keys) {
  (void)!::write(master_, keys.data(), keys.size());
}

void PtyChild::cue() {
  (void)!::write(cue_, "", 1);
}

int PtyChild::pendingInput() const {
  int count = 0;
  ::ioctl(observer_, FIONREAD, &count);
  return count;
}

termios PtyChild::mode() const {
  termios current{};
  ::tcgetattr(observer_, &current);
  return current;
}

int PtyChild::wait() {
  int status = 0;
  ::waitpid(pid_, &status, 0);
  waited_ = true;
  return status;
}

std::string PtyChild::report() {
  std::string text;
  char bytes[256];
  ssize_t got = 0;
  // Reads until end of file, which comes when the child's write end closes, so this blocks while
  // the child runs.
  while ((got = ::read(report_, bytes, sizeof bytes)) > 0)
    text.append(bytes, static_cast<std::size_t>(got));
  return text;
}

}  // namespace tolvy::testing
