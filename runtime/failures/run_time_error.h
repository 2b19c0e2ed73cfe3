#pragma once

#include <cstdint>
#include <exception>

namespace tolvy {

// An error number n (1 to 255) is shown with message 1000h + n; the conditions of
// groups 90h and 98h are message numbers of their own.
enum class ErrorNumber : std::uint16_t {
  none = 0,  // no failure ended the run
  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  divisionByZero = 11,
  typeMismatch = 13,
  outOfStringSpace = 14,
  deviceTimeout = 24,
  deviceFault = 25,
  outOfPaper = 27,
  internalError = 51,  // the program broke a rule of the run itself
  badFileNameOrNumber = 52,
  fileNotFound = 53,
  badFileMode = 54,
  fileAlreadyOpen = 55,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEndOfFile = 62,
  badFileName = 64,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,
  requiresDos210 = 0x9800,
  dosMemoryArenaError = 0x9803,
  farHeapCorrupt = 0x9804,
};

/// The statement that failed, shown as SSSS:OOOO. The segment names the step of the run,
/// the offset the statement within it, so a place means the same statement in every build.
struct FailurePlace {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(FailurePlace, FailurePlace) = default;
};

/// The one failure of the run: it ends the run and is caught only by the end steps.
class RunTimeError : public std::exception {
 public:
  RunTimeError(ErrorNumber number, FailurePlace place) : number_(number), place_(place) {}
  ErrorNumber number() const { return number_; }
  FailurePlace place() const { return place_; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  ErrorNumber number_;
  FailurePlace place_;
};

[[noreturn]] void raiseRunTimeError(ErrorNumber number, FailurePlace place);

}  // namespace tolvy
