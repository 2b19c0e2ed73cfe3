#pragma once

// The launcher's text on Windows: UTF-8 bytes, into which every UTF-16 name, argument and
// variable goes and from which it comes back unchanged; and the system's words for a failure.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/door_host.h"

namespace tolvy::host {

std::wstring wideFromUtf8(std::string_view bytes);
std::string utf8FromWide(std::wstring_view text);

/// The arguments after the program's name in a Windows command line. Blanks and tabs part
/// them outside quotes, and a quote only quotes: boards put quotes around a path, and no
/// Windows name holds one, so a backslash is always itself ("C:\BBS\" is C:\BBS\).
std::vector<std::string> doorArgumentsOf(std::wstring_view commandLine);

/// An environment block's entries, in order, each name upper-cased: Windows tells names
/// apart in no letter case ("ComSpec" is "COMSPEC"), and the launcher compares them exactly.
std::vector<std::string> doorEnvironmentOf(const wchar_t* block);

/// The block CreateProcessW takes for the entries.
std::wstring environmentBlock(const std::vector<std::string>& entries);

/// True for a path that names its place without the working directory's help: "C:\X",
/// "\\server\share", "\X", or a drive's own directory, "C:X".
bool isRootedPath(std::string_view path);

/// The words a message gives for a Windows error: 7-bit, short, the same in every language
/// the system speaks ("No such file or directory", "Sharing violation"; "Windows error 1234").
std::string reasonOf(DWORD error);

/// Whether the error says there is no such file (or no such directory on its way).
bool isMissing(DWORD error);

/// The failure of a call about `path` that Windows refused with `error`.
DoorFailure systemFailure(std::string_view path, DWORD error);

}  // namespace tolvy::host
