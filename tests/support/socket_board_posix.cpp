/*
 * Plays both the caller and the board for a program under test. A loopback connection gives the
 * caller's socket and the board's accepted end; the latter is handed to a spawned program whose
 * output goes to files, and the test then exchanges bytes with it as the caller. The program's
 * exit status is collected once and kept. A separate path runs a program on a pseudo-terminal and
 * gathers all it writes, for comparison with what a socket caller receives. Failed setup calls
 * throw.
 */
#include "tests/support/socket_board.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/posix/spawn_setup.h"
#include "tests/support/wait_until.h"

namespace tolvy::testing {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

pid_t spawn(const std::string& program, host::SpawnSetup& setup,
            const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = environment;
  std::vector<char*> argvPointers = host::spawnVector(argv);
  std::vector<char*> envpPointers = host::spawnVector(envp);
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), &setup.actions, &setup.attributes,
                                 argvPointers.data(), envpPointers.data());
  // posix_spawnp returns its error number instead of setting errno, so check() would report the
  // wrong cause.
  if (error != 0) throw std::runtime_error(program + ": " + std::strerror(error));
  return child;
}

}  // namespace

SocketCaller::SocketCaller() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  check(listener >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then reads it back for the connect below.
  address.sin_port = 0;
  check(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  check(::listen(listener, 1) == 0, "listen");
  socklen_t length = sizeof address;
  check(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0,
        "getsockname");
  caller_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  check(caller_ >= 0, "socket");
  // The connection completes in the listener's queue before it is accepted, so one thread can
  // connect first and accept afterwards.
  check(::connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
  board_ = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  check(board_ >= 0, "accept");
}

SocketCaller::~SocketCaller() {
  if (caller_ >= 0) ::close(caller_);
  closeBoardEnd();
}

void SocketCaller::closeBoardEnd() {
  if (board_ >= 0) ::close(board_);
  // The reset makes a second call, or the destructor after an early close, do nothing.
  board_ = -1;
}

// False means the connection ended or recv failed. A poll that runs out without data returns true,
// so callers must keep their own time limit.
bool SocketCaller::receiveSome(std::chrono::milliseconds timeout) {
  pollfd ready{caller_, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t got = ::recv(caller_, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  received_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

std::string SocketCaller::receiveUntil(std::string_view text, std::chrono::milliseconds timeout) {
  bool open = true;
  waitUntil(
      [&] {
        // Bytes are kept across calls, so text that already ends them is found without another
        // read.
        if (received_.ends_with(text) || !open) return true;
        open = receiveSome(std::chrono::milliseconds(10));
        return received_.ends_with(text) || !open;
      },
      timeout, std::chrono::milliseconds(0));
  return received_;
}

std::string SocketCaller::receiveToEnd(std::chrono::milliseconds timeout) {
  bool open = true;
  waitUntil(
      [&] {
        // Once the connection has ended, the short circuit keeps the socket from being read again.
        open = open && receiveSome(std::chrono::milliseconds(10));
        return !open;
      },
      timeout, std::chrono::milliseconds(0));
  return received_;
}

void SocketCaller::send(std::string_view bytes) {
  // MSG_NOSIGNAL turns a write to a closed connection into an error that check() throws, where
  // SIGPIPE could end the test process. A partial send also counts as failure.
  check(::send(caller_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(bytes.size()),
        "send");
}

void SocketCaller::hangUp() {
  if (caller_ >= 0) ::close(caller_);
  caller_ = -1;
}

DoorProcess::DoorProcess(const std::string& program, const std::string& directory,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment,
                         std::optional<int> inherited) {
  host::SpawnSetup setup;
  // The actions run in the child in the order added here, so the directory changes before anything
  // is opened.
  posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, capture_.pathOf("stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&setup.actions, 2, capture_.pathOf("stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (inherited) {
    // The board's socket is close-on-exec, but the duplicate made here is not, so the door
    // inherits it under the agreed number.
    posix_spawn_file_actions_adddup2(&setup.actions, *inherited, SocketCaller::kDoorDescriptor);
  }
  setup.startWithDefaultSignals(POSIX_SPAWN_SETSID);
  pid_ = spawn(program, setup, arguments, environment);
}

DoorProcess::~DoorProcess() {
  // A stored status means the child was already reaped, and its pid may since belong to another
  // process.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool DoorProcess::running() {
  if (status_) return false;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is still running.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // Keeping the status matters because a child can be reaped only once. An exit with 3 gives 3; an
  // end by SIGKILL, signal 9, gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

std::optional<int> DoorProcess::waitForExit(std::chrono::milliseconds timeout) {
  waitUntil([&] { return !running(); }, timeout, std::chrono::milliseconds(2));
  return status_;
}

std::string DoorProcess::standardOutput() const {
  return capture_.readFile("stdout").value_or("");
}

std::string DoorProcess::standardError() const {
  return capture_.readFile("stderr").value_or("");
}

std::string bytesOnPseudoTerminal(const std::string& program, const std::string& directory,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment,
                                  bool inputFromNullDevice) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int controller = -1;
  int device = -1;
  check(::openpty(&controller, &device, nullptr, nullptr, &size) == 0, "openpty");
  ::fcntl(controller, F_SETFD, FD_CLOEXEC);
  termios mode{};
  ::tcgetattr(device, &mode);
  // The mode is set before the spawn, so the program's first output already meets it.
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ISIG);
  ::tcsetattr(device, TCSANOW, &mode);
  // Only the path is kept. Were the parent's device descriptor left open, the read loop would not
  // see the terminal close when the program ends.
  const std::string devicePath = ::ptsname(controller);
  ::close(device);
  host::SpawnSetup setup;
  posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());
  posix_spawn_file_actions_addopen(&setup.actions, 0, devicePath.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, 0, 1);
  posix_spawn_file_actions_adddup2(&setup.actions, 0, 2);
  if (inputFromNullDevice) {
    // Added after the two duplications, so it replaces input alone and leaves output and error on
    // the terminal.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  setup.startWithDefaultSignals(POSIX_SPAWN_SETSID);
  const pid_t child = spawn(program, setup, arguments, environment);
  std::string bytes;
  char buffer[4096];
  // Output is drained before the child is waited for; a program that filled the terminal's buffer
  // would otherwise block and never exit.
  for (;;) {
    const ssize_t got = ::read(controller, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the program has closed the terminal
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(controller);
  int status = 0;
  ::waitpid(child, &status, 0);
  return bytes;
}

}  // namespace tolvy::testing
