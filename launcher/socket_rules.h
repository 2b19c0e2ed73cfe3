#pragma once

// The byte rules of a caller's connection. A raw telnet socket (the boards that hand theirs
// over) takes every 0FFh byte doubled, since 0FFh alone starts a command (IAC); what the
// caller's client sends holds negotiation (IAC DO, IAC WILL, IAC SB ... IAC SE), which is no
// key. A board that relays the connection itself does both for the door.

#include <string>
#include <string_view>

#include "host/door_host.h"

namespace tolvy::launcher {

/// What becomes of a 0FFh byte going out to the caller's socket.
enum class IacGoingOut {
  asIs,     // the board relays the connection and does the doubling itself
  doubled,  // a raw telnet socket (--telnet): IAC IAC is the data byte 0FFh
};

/// The rules of any caller's socket, raw telnet or relayed by the board: negotiation taken
/// out of what comes in; 0FFh going out as `iac` says.
class SocketRules final : public host::ConnectionRules {
 public:
  explicit SocketRules(IacGoingOut iac) : doubleIac_(iac == IacGoingOut::doubled) {}
  void toCaller(std::string_view bytes, std::string& out) override;
  void fromCaller(std::string_view bytes, std::string& out) override;

 private:
  enum class State { data, command, option, subnegotiation, subnegotiationCommand };
  bool doubleIac_;
  State state_ = State::data;
};

/// The rules of standard handles: every byte as it is, both ways.
class PlainRules final : public host::ConnectionRules {
 public:
  void toCaller(std::string_view bytes, std::string& out) override { out.append(bytes); }
  void fromCaller(std::string_view bytes, std::string& out) override { out.append(bytes); }
};

}  // namespace tolvy::launcher
