#pragma once

// The terminal's mode while the program runs. It is given back by the end steps, around
// the command interpreter, and when the process is ended by SIGTERM or SIGHUP: a board
// that hangs up on its door must not be left with a terminal that neither echoes nor
// shows a cursor.

#include <string_view>

namespace tolvy::host {

/// Writes every byte to fd, going on after an interrupted write; async-signal-safe.
void writeAll(int fd, std::string_view bytes);

/// Turns echo off on inputFd (a terminal, or -1) and records how to give the terminal
/// back; displayFd (or -1) gets its cursor shown again when a signal ends the process.
void takeTerminal(int inputFd, int displayFd);

/// Gives inputFd its mode from before takeTerminal; harmless when it was not taken.
void giveTerminalBack();

}  // namespace tolvy::host
