#include "host/win32/door/tolvy_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/outcome_channel.h"
#include "host/win32/door/door_text.h"
#include "host/win32/door/owned_handle.h"
#include "host/win32/door/wait_time.h"

namespace tolvy::host {
namespace {

using Clock = std::chrono::steady_clock;

// The outcome line is short: a writer that sends more is not tolvy.
constexpr DWORD kLongestOutcome = 4096;
constexpr DWORD kPipeBuffer = 64 * 1024;
// After tolvy has ended: how long its last bytes may take to come out of the pipe (a
// program it started may hold the pipe open longer), and to reach a caller who reads nothing.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr auto kSendTime = std::chrono::seconds(10);

// A copy of the handle that the child inherits, or the null device where the board left the
// handle closed; the launcher's own stays as the board gave it.
OwnedHandle inheritable(HANDLE handle, DWORD access) {
  HANDLE copy = nullptr;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
      ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS)) {
    return OwnedHandle(copy);
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return OwnedHandle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr));
}

OwnedHandle nullDevice(DWORD access) {
  return inheritable(nullptr, access);
}

struct ChildHandles {
  OwnedHandle input;
  OwnedHandle output;
  OwnedHandle error;
};

// The pipe on which tolvy hands its outcome over.
struct OutcomePipe {
  OwnedHandle read;
  OwnedHandle write;  // inherited by tolvy alone
};

DoorStatus openOutcomePipe(OutcomePipe& pipe, const std::string& program) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) return systemFailure(program, ::GetLastError());
  pipe.read.reset(read);
  pipe.write.reset(write);
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return std::nullopt;
}

// The handles tolvy inherits, and only those: the caller's socket and every other handle of
// the launcher stay out of its reach.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~InheritedHandles() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::unique_ptr<char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

std::vector<HANDLE> distinct(std::initializer_list<HANDLE> handles) {
  std::vector<HANDLE> result;
  for (HANDLE handle : handles) {
    if (handle != nullptr && std::find(result.begin(), result.end(), handle) == result.end()) {
      result.push_back(handle);
    }
  }
  return result;
}

DoorResult<OwnedHandle> startTolvy(const TolvyStart& start, const ChildHandles& handles,
                                   HANDLE outcome) {
  std::vector<std::string> environment = start.environment;
  std::erase_if(environment,
                [](const std::string& entry) { return isOutcomeVariableEntry(entry); });
  environment.push_back(
      outcomeVariableEntry(std::to_string(reinterpret_cast<std::uintptr_t>(outcome))));
  std::wstring block = environmentBlock(environment);
  const std::wstring program = wideFromUtf8(start.program);
  std::wstring commandLine = tolvyCommandLine(program, start.arguments);
  const bool searchPath = start.program.find_first_of("\\/:") == std::string::npos;

  const InheritedHandles inherited(
      distinct({handles.input.get(), handles.output.get(), handles.error.get(), outcome}));
  // Without its list, tolvy would inherit every inheritable handle, the caller's socket too.
  if (inherited.list() == nullptr) return systemFailure(start.program, ::GetLastError());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input.get();
  startup.StartupInfo.hStdOutput = handles.output.get();
  startup.StartupInfo.hStdError = handles.error.get();
  startup.lpAttributeList = inherited.list();
  // tolvy shares the launcher's console, so that its events reach tolvy too; a launcher
  // without one (started by a service) opens none for it.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                      (::GetConsoleCP() != 0 ? 0 : DETACHED_PROCESS);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(searchPath ? nullptr : program.c_str(), commandLine.data(), nullptr,
                        nullptr, TRUE, flags, block.data(), wideFromUtf8(start.directory).c_str(),
                        &startup.StartupInfo, &started)) {
    return systemFailure(start.program, ::GetLastError());
  }
  ::CloseHandle(started.hThread);
  return OwnedHandle(started.hProcess);
}

// How tolvy ended. A console event ends it as Windows' own handler would; the event is the
// one the launcher saw on the same console, or a close where it saw none yet.
TolvyEnd endOf(HANDLE process, OutcomePipe& outcome, const EndEvents& events) {
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  TolvyEnd end;
  if (code == kEndedByConsoleEvent) {
    end.signal = events.pending() != 0 ? events.pending() : endEventOf(CTRL_CLOSE_EVENT);
  } else {
    end.exitStatus = static_cast<int>(code);
  }
  end.outcome = lastOutcomeLine(readWhatPipeHolds(outcome.read.get(), kLongestOutcome));
  return end;
}

// tolvy's standard output and error: a pipe whose far end the launcher reads overlapped,
// so that the wait can end with tolvy even while a program it started keeps the pipe open.
struct OutputPipe {
  OwnedHandle read;
  OwnedHandle write;  // tolvy's end
};

DoorStatus openOutputPipe(OutputPipe& pipe, const std::string& program) {
  static std::atomic<unsigned> made{0};
  const std::wstring name = L"\\\\.\\pipe\\tolvy-door-" + std::to_wstring(::GetCurrentProcessId()) +
                            L"-" + std::to_wstring(made++);
  pipe.read.reset(::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer,
      kPipeBuffer, 0, nullptr));
  if (!pipe.read) return systemFailure(program, ::GetLastError());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  pipe.write.reset(
      ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!pipe.write) return systemFailure(program, ::GetLastError());
  return std::nullopt;
}

// The relay from tolvy's pipe to the caller's connection, a read at a time: tolvy's bytes go
// to the caller through the connection's rules while the caller is there, each send given
// kSendTime to reach a caller who reads nothing. After tolvy has ended, its last bytes get
// kDrainTime to come out of the pipe. The caller's keys never go back: tolvy's input is the
// null device.
class PipeRelay {
 public:
  PipeRelay(HANDLE output, CallerLink& caller, ConnectionRules& rules, HANDLE child)
      : output_(output),
        caller_(caller),
        rules_(rules),
        child_(child),
        readDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    reading_.hEvent = readDone_.get();
  }

  /// Relays until everything is through or the time for it is up.
  void run() {
    for (;;) {
      if (!watchPipe()) return;  // the pipe's far end is closed: every byte is out
      waitForPipe();
      if (!servePipe() || finished()) return;
    }
  }

 private:
  // The next read of tolvy's bytes, started; false when the pipe has nothing more to give.
  bool watchPipe() {
    ::ResetEvent(readDone_.get());
    return ::ReadFile(output_, buffer_, sizeof buffer_, nullptr, &reading_) ||
           ::GetLastError() == ERROR_IO_PENDING;
  }

  // Until the read is done; tolvy's end meanwhile starts the drain time, and a read still
  // outstanding when that is over is cancelled.
  void waitForPipe() {
    for (;;) {
      const DWORD waited =
          ended_ ? ::WaitForSingleObject(readDone_.get(), millisecondsUntil(*drainUntil_))
                 : waitForPipeOrEnd();
      if (waited == WAIT_OBJECT_0) return;
      if (!ended_ && waited == WAIT_OBJECT_0 + 1) {
        takeDeadlines();
        continue;
      }
      ::CancelIoEx(output_, &reading_);
      return;
    }
  }

  DWORD waitForPipeOrEnd() const {
    const HANDLE waits[2] = {readDone_.get(), child_};
    return ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  }

  void takeDeadlines() {
    ended_ = true;
    drainUntil_ = Clock::now() + kDrainTime;
  }

  // The read's bytes to the caller, while the caller is there; false when the read failed:
  // the pipe closed, or the read cancelled.
  bool servePipe() {
    DWORD got = 0;
    const bool read = ::GetOverlappedResult(output_, &reading_, &got, TRUE) != 0;
    if (read && got > 0 && callerThere_) serveCaller(std::string_view(buffer_, got));
    return read;
  }

  // A caller who cannot be sent to is gone, and sent nothing more.
  void serveCaller(std::string_view received) {
    std::string bytes;
    rules_.toCaller(received, bytes);
    callerThere_ = !caller_.send(bytes, Clock::now() + kSendTime);
  }

  bool finished() const { return ended_ && Clock::now() >= *drainUntil_; }

  const HANDLE output_;
  CallerLink& caller_;
  ConnectionRules& rules_;
  const HANDLE child_;
  const OwnedHandle readDone_;
  OVERLAPPED reading_{};
  bool ended_ = false;
  bool callerThere_ = true;
  std::optional<Clock::time_point> drainUntil_;
  char buffer_[4096];
};

}  // namespace

std::string readWhatPipeHolds(HANDLE pipe, std::size_t most) {
  std::string bytes;
  char buffer[1024];
  while (bytes.size() < most) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) break;
    DWORD got = 0;
    if (!::ReadFile(pipe, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr) ||
        got == 0) {
      break;
    }
    bytes.append(buffer, got);
  }
  if (bytes.size() > most) bytes.resize(most);
  return bytes;
}

std::wstring tolvyCommandLine(std::wstring_view program,
                              const std::vector<std::string>& arguments) {
  std::wstring line = program.find_first_of(L" \t") != std::wstring_view::npos
                          ? L"\"" + std::wstring(program) + L"\""
                          : std::wstring(program);
  for (const std::string& argument : arguments) line += L" " + wideFromUtf8(argument);
  return line;
}

DoorResult<TolvyEnd> runTolvyOnStandardHandles(const TolvyStart& start, EndEvents& events) {
  OutcomePipe outcome;
  if (DoorStatus failed = openOutcomePipe(outcome, start.program)) return *failed;
  const ChildHandles handles{start.inputFromNullDevice
                                 ? nullDevice(GENERIC_READ)
                                 : inheritable(::GetStdHandle(STD_INPUT_HANDLE), GENERIC_READ),
                             inheritable(::GetStdHandle(STD_OUTPUT_HANDLE), GENERIC_WRITE),
                             inheritable(::GetStdHandle(STD_ERROR_HANDLE), GENERIC_WRITE)};
  DoorResult<OwnedHandle> process = startTolvy(start, handles, outcome.write.get());
  outcome.write.reset();
  if (!process.ok()) return process.failure();
  ::WaitForSingleObject(process.value().get(), INFINITE);
  return endOf(process.value().get(), outcome, events);
}

DoorResult<TolvyEnd> runTolvyOnPipe(const TolvyStart& start, CallerLink& caller,
                                    ConnectionRules& rules, EndEvents& events) {
  OutcomePipe outcome;
  if (DoorStatus failed = openOutcomePipe(outcome, start.program)) return *failed;
  OutputPipe output;
  if (DoorStatus failed = openOutputPipe(output, start.program)) return *failed;
  ChildHandles handles{nullDevice(GENERIC_READ), std::move(output.write), OwnedHandle()};
  handles.error = inheritable(handles.output.get(), GENERIC_WRITE);
  const DoorResult<OwnedHandle> process = startTolvy(start, handles, outcome.write.get());
  outcome.write.reset();
  handles.output.reset();
  handles.error.reset();
  if (!process.ok()) return process.failure();
  const HANDLE child = process.value().get();

  PipeRelay(output.read.get(), caller, rules, child).run();
  ::WaitForSingleObject(child, INFINITE);
  return endOf(child, outcome, events);
}

}  // namespace tolvy::host
