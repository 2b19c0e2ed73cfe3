// The board of the Windows tests, as Mystic and GameSrv start a door: it accepts one caller
// on 127.0.0.1, writes the caller's DOOR.SYS and DOOR32.SYS (CR LF) in the node directory,
// and starts the door's command line with the caller's socket inherited, its number put in
// for %H and the node directory for %P; on the board's own console (Mystic), or on a new
// console (GameSrv). It waits for the door, closes the caller's connection, and exits with
// the door's exit status.
//
//   tolvy_test_board [--synchronous] PORTFILE NODEDIR own|new EMULATION NAME CALLS MESSAGES
//                    COMMAND LINE...
//
// PORTFILE receives the port to call, once the board listens; a line that begins with
// "error" says what failed instead. With --synchronous the board's sockets are made without
// WSA_FLAG_OVERLAPPED, as some boards make theirs: a handle that no overlapped read or write
// of the door can wait on with a deadline.

// Winsock's header before the rest of Windows', which would otherwise bring in the old one.
#include <winsock2.h>
//
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring wide(const std::string& text) {
  std::wstring result(text.size() * 2 + 1, L'\0');
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           result.data(), static_cast<int>(result.size()));
  result.resize(static_cast<std::size_t>(length));
  return result;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  ::CloseHandle(file);
  return ok && put == bytes.size();
}

// Written whole under another name first, so that the test never reads half a port.
void say(const std::wstring& portFile, const std::string& text) {
  const std::wstring partial = portFile + L".part";
  writeFile(partial, text + "\n");
  ::MoveFileExW(partial.c_str(), portFile.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string doorSys(const std::string& name, const std::string& calls,
                    const std::string& messages) {
  std::string bytes;
  for (int line = 1; line <= 52; ++line) {
    switch (line) {
      case 1:
        bytes += "COM0:";
        break;
      case 2:
        bytes += "38400";
        break;
      case 10:
        bytes += name;
        break;
      case 16:
        bytes += calls;
        break;
      case 20:
        bytes += "GR";
        break;
      case 52:
        bytes += messages;
        break;
      default:
        break;
    }
    bytes += "\r\n";
  }
  return bytes;
}

std::string door32Sys(unsigned long long socket, const std::string& name,
                      const std::string& emulation) {
  return "2\r\n" + std::to_string(socket) + "\r\n38400\r\nTest Board 1.0\r\n1\r\n" + name + "\r\n" +
         name + "\r\n20\r\n60\r\n" + emulation + "\r\n1\r\n";
}

std::string replaced(std::string text, const std::string& code, const std::string& value) {
  for (std::size_t at = text.find(code); at != std::string::npos;
       at = text.find(code, at + value.size())) {
    text.replace(at, code.size(), value);
  }
  return text;
}

int fail(const std::wstring& portFile, const std::string& what) {
  say(portFile, "error " + what + " " + std::to_string(::GetLastError()));
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  const bool synchronous = argc > 1 && std::string(argv[1]) == "--synchronous";
  if (synchronous) {
    --argc;
    ++argv;
  }
  if (argc < 9) {
    std::fprintf(stderr,
                 "usage: tolvy_test_board [--synchronous] PORTFILE NODEDIR own|new EMULATION "
                 "NAME CALLS MESSAGES COMMAND...\n");
    return 3;
  }
  const std::wstring portFile = wide(argv[1]);
  const std::string node = argv[2];
  const bool newConsole = std::string(argv[3]) == "new";
  const std::string emulation = argv[4];
  const std::string name = argv[5];
  std::string command;
  for (int i = 8; i < argc; ++i) command += (i > 8 ? " " : "") + std::string(argv[i]);

  WSADATA data{};
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return fail(portFile, "WSAStartup");
  // The socket that accept gives takes its attributes from the listening one.
  const SOCKET listener = synchronous
                              ? ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0)
                              : ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener == INVALID_SOCKET ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return fail(portFile, "listen");
  }
  say(portFile, std::to_string(ntohs(address.sin_port)));
  // A test that never calls does not keep the board waiting for ever.
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(listener, &ready);
  timeval wait{30, 0};
  if (::select(0, &ready, nullptr, nullptr, &wait) != 1) return fail(portFile, "no caller");
  const SOCKET caller = ::accept(listener, nullptr, nullptr);
  ::closesocket(listener);
  if (caller == INVALID_SOCKET) return fail(portFile, "accept");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a socket's handle is its number
  const HANDLE handle = reinterpret_cast<HANDLE>(caller);
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  const unsigned long long number = static_cast<unsigned long long>(caller);

  const std::wstring nodeDirectory = wide(node) + L"\\";
  if (!writeFile(nodeDirectory + L"DOOR.SYS", doorSys(name, argv[6], argv[7])) ||
      !writeFile(nodeDirectory + L"DOOR32.SYS", door32Sys(number, name, emulation))) {
    return fail(portFile, "drop files");
  }
  std::wstring line =
      wide(replaced(replaced(command, "%H", std::to_string(number)), "%P", node + "\\"));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE consoleIn = INVALID_HANDLE_VALUE;
  HANDLE consoleOut = INVALID_HANDLE_VALUE;
  if (!newConsole) {
    // The door on the node's console, as the board's own screen and keyboard.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    consoleIn =
        ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, OPEN_EXISTING, 0, nullptr);
    consoleOut =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, OPEN_EXISTING, 0, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = consoleIn;
    startup.hStdOutput = consoleOut;
    startup.hStdError = consoleOut;
  }
  PROCESS_INFORMATION door{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                        newConsole ? CREATE_NEW_CONSOLE : 0, nullptr, nullptr, &startup, &door)) {
    return fail(portFile, "CreateProcess");
  }
  ::CloseHandle(door.hThread);
  ::WaitForSingleObject(door.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(door.hProcess, &status);
  ::CloseHandle(door.hProcess);
  ::shutdown(caller, SD_BOTH);
  ::closesocket(caller);
  return static_cast<int>(status);
}
