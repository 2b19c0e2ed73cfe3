#pragma once

#include <cstdint>
#include <utility>

namespace tolvy::host {

// DOS error codes as function 59h reports them. The critical errors (13h and up) are
// 13h plus the critical-error code that interrupt 24h would have been given. A call's error
// is never dropped by accident: ignoreError says where one is dropped on purpose. (The
// attribute stands on a declaration of its own, where the formatter can read it.)
enum class [[nodiscard]] DosError : std::uint8_t;
enum class DosError : std::uint8_t {
  none = 0x00,
  invalidFunction = 0x01,
  fileNotFound = 0x02,
  pathNotFound = 0x03,
  tooManyOpenFiles = 0x04,
  accessDenied = 0x05,
  invalidHandle = 0x06,
  memoryArenaDamaged = 0x07,
  notEnoughMemory = 0x08,
  invalidDrive = 0x0F,
  writeProtected = 0x13,
  unknownUnit = 0x14,
  driveNotReady = 0x15,
  unknownCommand = 0x16,
  dataError = 0x17,
  seekError = 0x19,
  unknownMedia = 0x1A,
  sectorNotFound = 0x1B,
  printerOutOfPaper = 0x1C,
  writeFault = 0x1D,
  readFault = 0x1E,
  generalFailure = 0x1F,
  sharingViolation = 0x20,
  lockViolation = 0x21,
  fileExists = 0x50,
  cannotMakeDirectoryEntry = 0x52,
};

/// True for the errors that DOS raises through its critical-error interrupt: the
/// interrupt's own codes, and the sharing and lock violations that a sharing check raises
/// there.
constexpr bool isCriticalError(DosError error) {
  const auto code = static_cast<std::uint8_t>(error);
  return code >= 0x13 && code <= 0x21;
}

template <class T = void>
struct DosResult;

/// The answer of a call that gives no value: none, or the error that kept it from being done.
/// extended is what 59h tells right after the failure: the error itself, unless it says more,
/// as a sharing or lock violation, or a directory without room, behind access denied does.
template <>
struct [[nodiscard]] DosResult<void> {
  DosError error = DosError::none;
  DosError extended = DosError::none;

  DosResult() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): an error converts implicitly
  DosResult(DosError e) : error(e), extended(e) {}
  DosResult(DosError e, DosError x) : error(e), extended(x) {}
  /// Any answer, seen without its value.
  template <class T>
  // NOLINTNEXTLINE(google-explicit-constructor): so does every answer
  DosResult(const DosResult<T>& answer) : error(answer.error), extended(answer.extended) {}
  bool ok() const { return error == DosError::none; }
};

/// A value, or the DOS error that kept it from being given, with its extended error as above.
template <class T>
struct [[nodiscard]] DosResult {
  DosError error = DosError::none;
  DosError extended = DosError::none;
  T value{};

  // NOLINTNEXTLINE(google-explicit-constructor): a value converts implicitly
  DosResult(T v) : value(std::move(v)) {}
  // NOLINTNEXTLINE(google-explicit-constructor): so does an error
  DosResult(DosError e) : error(e), extended(e) {}
  DosResult(DosError e, DosError x) : error(e), extended(x) {}
  bool ok() const { return error == DosError::none; }
};

/// Drops a host's answer on purpose: the caller already reports an earlier failure, which
/// this one cannot change, or nothing it could answer changes what the caller does next.
template <class Answer>
constexpr void ignoreError(const Answer&) {}

}  // namespace tolvy::host
