#include "host/win32/door/end_events.h"

namespace tolvy::host {
namespace {

// Windows calls the handler on a thread of its own, with nothing but the event's type.
std::atomic<EndEvents*> installed{nullptr};

BOOL WINAPI onConsoleEvent(DWORD type) {
  EndEvents* events = installed;
  if (events == nullptr || !events->record(type)) return TRUE;
  // The launcher's own thread ends the process once tolvy has ended and the log line is
  // written; until then Windows must not, so this thread does not return.
  for (;;) ::Sleep(INFINITE);
}

}  // namespace

int endEventOf(DWORD type) {
  switch (type) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return static_cast<int>(type);
    default:
      return 0;
  }
}

std::string endEventName(int event) {
  switch (event) {
    case CTRL_CLOSE_EVENT:
      return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT:
      return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT:
      return "CTRL_SHUTDOWN_EVENT";
    default:
      return "event " + std::to_string(event);
  }
}

EndEvents::EndEvents() : came_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  installed = this;
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

EndEvents::~EndEvents() {
  ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  installed = nullptr;
}

bool EndEvents::record(DWORD type) {
  const int event = endEventOf(type);
  if (event == 0) return false;
  int none = 0;
  pending_.compare_exchange_strong(none, event);
  ::SetEvent(came_.get());
  return true;
}

int EndEvents::take() {
  const int event = pending_.exchange(0);
  if (event != 0) ::ResetEvent(came_.get());
  return event;
}

}  // namespace tolvy::host
