// The Windows door host's waits on the caller, on each kind of connection a board hands over:
// a socket made for overlapped use, one made without WSA_FLAG_OVERLAPPED, and a pipe. What
// was typed before the keys are dropped does not count, a key or a hang-up ends the wait, and
// a caller who reads nothing keeps no send past its time.

// Winsock's header before the rest of Windows', which would otherwise bring in the old one.
#include <winsock2.h>
//
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "host/win32/door/win32_door_host.h"
#include "tests/support/wait_until.h"

namespace tolvy::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PlainRules final : public ConnectionRules {
 public:
  void toCaller(std::string_view bytes, std::string& out) override { out += bytes; }
  void fromCaller(std::string_view bytes, std::string& out) override { out += bytes; }
};

enum class Kind { overlappedSocket, synchronousSocket, pipe };

// The door's end and the caller's end of one connection.
class Connected {
 public:
  explicit Connected(Kind kind) : kind_(kind) {
    if (kind == Kind::pipe) {
      HANDLE toDoor = nullptr;
      HANDLE fromCaller = nullptr;
      // A small buffer, so that a caller who reads nothing is soon found.
      EXPECT_TRUE(::CreatePipe(&toDoor, &fromCaller, nullptr, 4096));
      door_ = toDoor;
      caller_ = fromCaller;
      HANDLE toCaller = nullptr;
      HANDLE fromDoor = nullptr;
      EXPECT_TRUE(::CreatePipe(&toCaller, &fromDoor, nullptr, 4096));
      doorOut_ = fromDoor;
      callerIn_ = toCaller;
      return;
    }
    const DWORD flags = kind == Kind::overlappedSocket ? WSA_FLAG_OVERLAPPED : 0;
    // The accepted socket takes its attributes from the listening one.
    const SOCKET listener = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, flags);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const SOCKET caller = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const SOCKET door = ::accept(listener, nullptr, nullptr);
    ::closesocket(listener);
    door_ = reinterpret_cast<HANDLE>(door);  // NOLINT(performance-no-int-to-ptr): its number
    doorOut_ = door_;
    caller_ = reinterpret_cast<HANDLE>(caller);  // NOLINT(performance-no-int-to-ptr): alike
    callerIn_ = caller_;
  }
  ~Connected() {
    hangUp();
    closeDoor();
  }
  Connected(const Connected&) = delete;
  Connected& operator=(const Connected&) = delete;

  Connection forKeys() const { return reinterpret_cast<Connection>(door_); }
  Connection forSending() const { return reinterpret_cast<Connection>(doorOut_); }

  void type(std::string_view bytes) {
    if (kind_ == Kind::pipe) {
      DWORD put = 0;
      ASSERT_TRUE(
          ::WriteFile(caller_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    } else {
      ASSERT_EQ(::send(socketOf(caller_), bytes.data(), static_cast<int>(bytes.size()), 0),
                static_cast<int>(bytes.size()));
    }
  }
  // True once the door's end holds that many bytes, unread.
  bool doorHolds(std::size_t count) const {
    if (kind_ == Kind::pipe) {
      DWORD waiting = 0;
      return ::PeekNamedPipe(door_, nullptr, 0, nullptr, &waiting, nullptr) && waiting >= count;
    }
    u_long waiting = 0;
    return ::ioctlsocket(socketOf(door_), FIONREAD, &waiting) == 0 && waiting >= count;
  }
  void hangUp() {
    if (caller_ == nullptr) return;
    if (kind_ == Kind::pipe) {
      ::CloseHandle(caller_);
      ::CloseHandle(callerIn_);
    } else {
      ::shutdown(socketOf(caller_), SD_BOTH);
      ::closesocket(socketOf(caller_));
    }
    caller_ = nullptr;
    callerIn_ = nullptr;
  }

 private:
  static SOCKET socketOf(HANDLE handle) { return reinterpret_cast<SOCKET>(handle); }
  void closeDoor() {
    if (kind_ == Kind::pipe) {
      ::CloseHandle(door_);
      ::CloseHandle(doorOut_);
    } else {
      ::closesocket(socketOf(door_));
    }
  }

  Kind kind_;
  HANDLE door_ = nullptr;
  HANDLE doorOut_ = nullptr;
  HANDLE caller_ = nullptr;
  HANDLE callerIn_ = nullptr;
};

struct KindCase {
  Kind kind;
  const char* name;
};
constexpr KindCase kKinds[] = {
    {Kind::overlappedSocket, "a socket made for overlapped use"},
    {Kind::synchronousSocket, "a socket made without WSA_FLAG_OVERLAPPED"},
    {Kind::pipe, "a pipe"},
};

TEST(DoorHostWaits, KeysTypedBeforeTheDropDoNotCountAndTheWaitEndsAtItsTime) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    Win32DoorHost host;
    Connected connected(c.kind);
    PlainRules rules;
    connected.type("typed during the run");
    ASSERT_TRUE(testing::waitUntil([&] { return connected.doorHolds(20); }, 20s));
    host.dropTypedKeys(connected.forKeys());
    EXPECT_EQ(host.waitForKey(connected.forKeys(), 300ms, rules), KeyWaitEnd::timedOut);
    // A key after the drop counts, even one that came before the wait began.
    connected.type("x");
    ASSERT_TRUE(testing::waitUntil([&] { return connected.doorHolds(1); }, 20s));
    EXPECT_EQ(host.waitForKey(connected.forKeys(), 20s, rules), KeyWaitEnd::key);
  }
}

TEST(DoorHostWaits, AHangUpEndsTheWait) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    Win32DoorHost host;
    Connected connected(c.kind);
    PlainRules rules;
    host.dropTypedKeys(connected.forKeys());
    connected.hangUp();
    EXPECT_EQ(host.waitForKey(connected.forKeys(), 60s, rules), KeyWaitEnd::inputEnded);
  }
}

// The send gives up after its few seconds; the caller is then sent nothing more, at once.
TEST(DoorHostWaits, ACallerWhoReadsNothingEndsTheSendByItsTime) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    Win32DoorHost host;
    Connected connected(c.kind);
    const std::string flood(std::size_t{64} * 1024 * 1024, 'x');
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(host.sendToCaller(connected.forSending(), flood).has_value());
    EXPECT_LT(Clock::now() - start, 60s);
    EXPECT_TRUE(host.sendToCaller(connected.forSending(), "more").has_value());
    connected.hangUp();  // the write left on its thread fails and ends
  }
}

}  // namespace
}  // namespace tolvy::host
