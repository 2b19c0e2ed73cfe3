#include "launcher/socket_rules.h"

namespace tolvy::launcher {
namespace {

constexpr unsigned char kIac = 0xFF;
constexpr unsigned char kSubnegotiationEnd = 0xF0;  // SE
constexpr unsigned char kSubnegotiation = 0xFA;     // SB
constexpr unsigned char kWill = 0xFB;               // WILL, WONT, DO, DONT: 0FBh to 0FEh

}  // namespace

void SocketRules::toCaller(std::string_view bytes, std::string& out) {
  for (const char byte : bytes) {
    out += byte;
    if (doubleIac_ && static_cast<unsigned char>(byte) == kIac) out += byte;
  }
}

// IAC IAC is a data byte 0FFh; IAC WILL/WONT/DO/DONT takes one option byte; IAC SB runs to
// IAC SE; any other IAC command is two bytes.
void SocketRules::fromCaller(std::string_view bytes, std::string& out) {
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::data:
        if (code == kIac) {
          state_ = State::command;
        } else {
          out += byte;
        }
        break;
      case State::command:
        if (code == kIac) {
          out += byte;
          state_ = State::data;
        } else if (code == kSubnegotiation) {
          state_ = State::subnegotiation;
        } else if (code >= kWill) {
          state_ = State::option;
        } else {
          state_ = State::data;
        }
        break;
      case State::option:
        state_ = State::data;
        break;
      case State::subnegotiation:
        if (code == kIac) state_ = State::subnegotiationCommand;
        break;
      case State::subnegotiationCommand:
        state_ = code == kSubnegotiationEnd ? State::data : State::subnegotiation;
        break;
    }
  }
}

}  // namespace tolvy::launcher
