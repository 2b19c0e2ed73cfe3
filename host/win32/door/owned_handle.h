/*
 * Owns one Windows handle at a time and closes it on destruction or replacement; a move hands the
 * handle over and leaves null in the source, so it is closed once.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace tolvy::host {

/// A handle closed when it goes out of scope; none is null or INVALID_HANDLE_VALUE.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  // CreateFileW fails with INVALID_HANDLE_VALUE, CreateEventW with null; both are kept as null, so
  // one test covers them.
  explicit OwnedHandle(HANDLE handle)
      : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace tolvy::host
