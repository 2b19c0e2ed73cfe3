#pragma once

// The byte rules of a caller's connection. A raw telnet socket (the boards that hand theirs
// over) takes every 0FFh byte doubled, since 0FFh alone starts a command (IAC); what the
// caller's client sends holds negotiation (IAC DO, IAC WILL, IAC SB ... IAC SE), which is no
// key. A board that relays the connection itself does both for the door.

#include <string>
#include <string_view>

#include "host/door_host.h"

namespace tolvy::launcher {

/// The rules of a socket: negotiation taken out of what comes in; with `doubleIac`, each
/// 0FFh doubled going out.
class TelnetRules final : public host::ConnectionRules {
 public:
  explicit TelnetRules(bool doubleIac) : doubleIac_(doubleIac) {}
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
