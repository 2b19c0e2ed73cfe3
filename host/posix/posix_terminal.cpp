#include "host/posix/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "host/posix/terminal_mode.h"
#include "text/terminal_sequences.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

// Keys that arrive this close together belong to one key's escape sequence.
constexpr std::chrono::milliseconds kSequenceGap{50};

void sleepFor(std::chrono::milliseconds pause) {
  timespec left{static_cast<time_t>(pause.count() / 1000),
                static_cast<long>((pause.count() % 1000) * 1000000)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Waits up to the timeout for input on fd; true when there is some.
bool waitForInput(int fd, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready > 0) return (watched.revents & POLLIN) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// The terminal in another mode for a while, then in the one it had.
class ModeChange {
 public:
  template <typename Change>
  ModeChange(int fd, Change change) : fd_(fd) {
    changed_ = ::tcgetattr(fd, &before_) == 0;
    if (!changed_) return;
    termios mode = before_;
    change(mode);
    ::tcsetattr(fd, TCSANOW, &mode);
  }
  ~ModeChange() {
    if (changed_) ::tcsetattr(fd_, TCSANOW, &before_);
  }
  ModeChange(const ModeChange&) = delete;
  ModeChange& operator=(const ModeChange&) = delete;

 private:
  int fd_;
  termios before_{};
  bool changed_ = false;
};

void readKeysByByte(termios& mode, cc_t minimum) {
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  mode.c_cc[VMIN] = minimum;
  mode.c_cc[VTIME] = 0;
}

}  // namespace

PosixTerminal::PosixTerminal() {
  // A terminal that cannot take the cursor sequences is no display: standard output on it is
  // written as redirected output is, and nothing is drawn anywhere.
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  if (dumb) {
    displayFd_ = -1;
  } else if (::isatty(1) == 1) {
    displayFd_ = 1;
  } else {
    displayFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    ownsDisplayFd_ = displayFd_ >= 0;
  }
  // The standard handles stay as they are for the whole run: asked once, not at every
  // command the interpreter runs.
  inputIsTerminal_ = ::isatty(0) == 1;
}

PosixTerminal::~PosixTerminal() {
  flushDisplay();
  giveTerminalBack();  // when an end step never came
  if (ownsDisplayFd_) ::close(displayFd_);
}

bool PosixTerminal::isConsole(StandardHandle handle) {
  // Standard output is a terminal just when it is the display: the one found at start, or
  // /dev/tty opened in its place when it was closed.
  return handle == StandardHandle::input ? inputIsTerminal_ : displayFd_ == 1;
}

std::optional<TextSize> PosixTerminal::displaySize() {
  if (displayFd_ < 0) return std::nullopt;
  winsize window{};
  TextSize mode{80, 25};
  if (::ioctl(displayFd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    mode = text::textModeForWindow(window.ws_col, window.ws_row);
  }
  screenRows_ = mode.rows;
  return mode;
}

void PosixTerminal::drawCells(int row, int column, std::string_view bytes) {
  text::appendDraw(pending_, row, column, bytes);
}

void PosixTerminal::eraseRows(int top, int bottom) {
  text::appendErase(pending_, top, bottom, screenRows_);
}

void PosixTerminal::scrollUp(int top, int bottom) {
  text::appendScrollUp(pending_, top, bottom);
}

void PosixTerminal::placeCursor(CursorPosition position, bool visible) {
  text::appendCursor(pending_, position, visible);
}

void PosixTerminal::flushDisplay() {
  if (displayFd_ >= 0 && !pending_.empty()) writeAll(displayFd_, pending_);
  pending_.clear();
}

void PosixTerminal::writeStandardOutput(std::string_view bytes) {
  if (displayFd_ == 1) flushDisplay();  // what the screen gathered comes first
  writeAll(1, bytes);
}

void PosixTerminal::enterProgramMode() {
  takeTerminal(inputIsTerminal_ ? 0 : -1, displayFd_);
  pending_ += text::kHideCursor;
  flushDisplay();
}

void PosixTerminal::leaveProgramMode() {
  flushDisplay();
  giveTerminalBack();
  pending_ += text::kShowCursor;
  flushDisplay();
}

void PosixTerminal::pauseThenWaitForKey(std::chrono::milliseconds pause) {
  flushDisplay();
  sleepFor(pause);
  if (!inputIsTerminal_) return;
  ::tcflush(0, TCIFLUSH);
  // Ctrl-C, Ctrl-S and the rest are keys here, as DOS reads them.
  ModeChange keyMode(0, [](termios& mode) {
    readKeysByByte(mode, 1);
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
  });
  char key = 0;
  ssize_t got = 0;
  do {
    got = ::read(0, &key, 1);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return;
  // The rest of the key's sequence must not spill into whatever reads the terminal next.
  while (waitForInput(0, kSequenceGap)) {
    char rest[64];
    if (::read(0, rest, sizeof rest) <= 0) break;
  }
}

int PosixTerminal::replyFd() const {
  if (ownsDisplayFd_) return displayFd_;
  if (inputIsTerminal_) return 0;
  if (displayFd_ >= 0 && (::fcntl(displayFd_, F_GETFL) & O_ACCMODE) == O_RDWR) return displayFd_;
  return -1;
}

std::optional<CursorPosition> PosixTerminal::askCursorPosition(std::chrono::milliseconds timeout) {
  flushDisplay();
  const int fd = replyFd();
  if (displayFd_ < 0 || fd < 0) return std::nullopt;
  ModeChange quiet(fd, [](termios& mode) { readKeysByByte(mode, 0); });
  writeAll(displayFd_, text::kAskCursorPosition);
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string reply;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !waitForInput(fd, left)) return std::nullopt;
    char bytes[64];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    reply.append(bytes, static_cast<std::size_t>(got));
    if (const std::optional<CursorPosition> position = text::parseCursorReport(reply))
      return position;
  }
}

}  // namespace tolvy::host
