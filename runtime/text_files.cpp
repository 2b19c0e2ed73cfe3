/*
 * With no file behind any channel, opening raises fileNotFound and reading raises
 * inputPastEndOfFile at the caller's place, every channel is at its end, and writes and closes do
 * nothing.
 */
#include "runtime/text_files.h"

namespace tolvy {

struct OpenFile {};

void OpenFileDeleter::operator()(OpenFile* file) const { delete file; }

void openTextFile(TextFiles&, std::string_view, int, FileMode, FailurePlace at) {
  raiseRunTimeError(ErrorNumber::fileNotFound, at);
}
bool atEndOfFile(TextFiles&, int, FailurePlace) { return true; }
std::string readLine(TextFiles&, int, FailurePlace at) {
  raiseRunTimeError(ErrorNumber::inputPastEndOfFile, at);
}
void writeLine(TextFiles&, int, std::string_view, FailurePlace) {}
void closeChannels(TextFiles&, std::span<const int>, FailurePlace) {}
void closeAllChannels(TextFiles&, FailurePlace) {}

}  // namespace tolvy
