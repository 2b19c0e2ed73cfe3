#pragma once

// The host of the platform the program is built for, as the entry point sees it. The build
// chooses its implementation: host/posix/ or host/win32/.

#include <memory>
#include <string>

#include "host/host.h"

namespace tolvy::host {

/// The real host, built once by the entry point.
class NativeHost {
 public:
  NativeHost();
  ~NativeHost();
  NativeHost(const NativeHost&) = delete;
  NativeHost& operator=(const NativeHost&) = delete;

  Host host();

 private:
  struct Services;
  std::unique_ptr<Services> services_;
};

/// The command tail as the operating system hands the program its command line.
std::string nativeCommandTail(int argc, const char* const* argv);

}  // namespace tolvy::host
