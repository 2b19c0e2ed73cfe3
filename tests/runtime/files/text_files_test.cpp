/*
 * Drives text files on numbered channels against a fake host that keeps file contents by full path
 * and counts opens, reads, writes and cuts. A test puts bytes in the fake, opens a channel, reads
 * or writes lines, and then compares the lines, the stored bytes or the run error. Text moves
 * through a 512-byte buffer, so written lines may reach the fake as late as the close; the tests
 * therefore check bytes after closing, or count transfers to see when they happen. Failures are
 * armed in the fake before the call that should meet them. The last two tests run a whole program
 * frame to check what its end does with channels left open.
 */
#include "runtime/files/text_files.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/run_frame.h"
#include "tests/support/fake_host.h"
#include "tests/support/run_error_assert.h"
#include "tests/support/text_file_cases.h"

namespace tolvy {
namespace {

using host::DosError;
using testing::InjectedError;

// One place serves for all calls, because the expectations below name an error number and no
// place.
constexpr FailurePlace kAt{0x0003, 0x0042};
// The fake stores files under full upper-case paths. The tests open "in.txt" or "IN.TXT", and both
// must resolve to this key.
const std::string kIn = "C:\\BBS\\IN.TXT";
const std::string kOut = "C:\\BBS\\OUT.TXT";

class TextFilesTest : public ::testing::Test {
 protected:
  // Relative names resolve against this directory; without it "in.txt" would not lead to the entry
  // stored under C:\BBS.
  TextFilesTest() { fake.currentDirectoryPath = "BBS"; }

  // Looks straight into the channel table, without going through the calls under test. The channel
  // must be a valid index of that table, so numbers such as -1 or 300 must not be passed here.
  bool isOpen(int channel) const {
    return files.channels[static_cast<std::size_t>(channel)] != nullptr;
  }

  // Asks for the end before each read, because reading at the end raises a run error instead of
  // returning an empty line. An error from either call passes through to the test, and the lines
  // gathered so far are lost.
  std::vector<std::string> readAll(int channel) {
    std::vector<std::string> lines;
    while (!atEndOfFile(files, channel, kAt)) lines.emplace_back(readLine(files, channel, kAt));
    return lines;
  }

  // After this returns, the tail of the text may still sit in the channel's buffer; a test must
  // close the channel before it compares the whole file.
  void writeAll(int channel, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) writeLine(files, channel, line, kAt);
  }

  // Must stay above files: members are built in the order of declaration, and files is constructed
  // from this object, which fills both of its host roles.
  testing::FakeFiles fake;
  TextFiles files{fake, fake};
};

TEST_F(TextFilesTest, ReadsEachByteSequenceAsItsLines) {
  for (const testing::ReadCase& c : testing::readCases()) {
    SCOPED_TRACE(c.title);
    fake.files[kIn] = c.bytes;
    openTextFile(files, "in.txt", 1, FileMode::input, kAt);
    EXPECT_EQ(readAll(1), c.lines);
    EXPECT_TRUE(atEndOfFile(files, 1, kAt));
    // Reading past the end is an error that leaves the channel usable, so the close below still
    // has a handle to release.
    EXPECT_RUN_ERROR(readLine(files, 1, kAt), ErrorNumber::inputPastEndOfFile);
    EXPECT_TRUE(isOpen(1));
    // The next case opens channel 1 again, which would fail with fileAlreadyOpen if it were still
    // open.
    closeAllChannels(files, kAt);
    EXPECT_EQ(fake.openHandleCount(), 0u);
  }
}

TEST_F(TextFilesTest, WritesEachTextAsItsBytes) {
  for (const testing::WriteCase& c : testing::writeCases()) {
    SCOPED_TRACE(c.title);
    fake.files[kOut] = std::string(1000, '#');  // old content, gone after closing
    openTextFile(files, "out.txt", 2, FileMode::output, kAt);
    writeAll(2, c.lines);
    // The bytes are compared after this close because short text is still buffered until then. The
    // file was preset to 1000 bytes so that a missing cut would show as leftover '#' characters.
    closeChannels(files, std::array{2}, kAt);
    EXPECT_EQ(fake.files[kOut], c.bytes);
    EXPECT_EQ(fake.openHandleCount(), 0u);
  }
}

TEST_F(TextFilesTest, ReadsLinesOfAnyLengthUpTo32766Bytes) {
  // The lone "\n" does not end the line but counts as a byte of it: 32766 + 1 = 32767, one more
  // than a line may have. The "\r\n" after it is the first real line end.
  fake.files[kIn] = std::string(32766, 'a') + "\n" + "\r\n" + std::string(40000, 'b');
  openTextFile(files, "in.txt", 1, FileMode::input, kAt);
  EXPECT_RUN_ERROR(readLine(files, 1, kAt), ErrorNumber::illegalFunctionCall);
  EXPECT_TRUE(isOpen(1));

  // The line has 32769 bytes before its end, yet it is accepted, since the three NULs are dropped
  // from the count and 32766 remain.
  fake.files[kOut] = std::string(32766, 'c') + std::string(3, '\0') + "\r\n";
  openTextFile(files, "out.txt", 2, FileMode::input, kAt);
  EXPECT_EQ(readLine(files, 2, kAt).size(), 32766u);  // NULs do not count

  // One byte over the limit with no line end at all, so the error has to come from the length and
  // not from finding "\r\n".
  fake.files["C:\\BBS\\LONG.TXT"] = std::string(32767, 'd');
  openTextFile(files, "long.txt", 3, FileMode::input, kAt);
  EXPECT_RUN_ERROR(readLine(files, 3, kAt), ErrorNumber::illegalFunctionCall);
}

// Short lines whose line ends fall on every position of the buffer edges.
struct ShortLines {
  std::string text;
  std::vector<std::string> lines;
};

// Builds the text and the lines expected from it side by side. Line lengths run 0 to 6 and start
// over, so seven lines with their ends take 21 + 14 = 35 bytes. The loop stops at the first size
// of at least 5000, which is 143 rounds or 5005 bytes. As 35 and 512 share no factor, successive
// buffer edges cut the pattern at different places.
ShortLines shortLines() {
  ShortLines made;
  for (int i = 0; made.text.size() < 5000; ++i) {
    made.lines.push_back(std::string(static_cast<std::size_t>(i % 7), 'k'));
    made.text += made.lines.back() + "\r\n";
  }
  return made;
}

// Looking for the end costs no transfer of its own: the last one finds it.
TEST_F(TextFilesTest, ReadsOneTransferPer512Bytes) {
  const ShortLines in = shortLines();
  fake.files[kIn] = in.text;
  openTextFile(files, "in.txt", 1, FileMode::input, kAt);
  EXPECT_EQ(readAll(1), in.lines);
  // For 5005 bytes this is (5005 + 511) / 512 = 10 transfers with data and one that returns
  // nothing, 11 in total. The end tests made before each line must not add to it.
  EXPECT_EQ(fake.reads,
            static_cast<int>((in.text.size() + 511) / 512) + 1);  // the last finds the end
}

TEST_F(TextFilesTest, WritesOneTransferPer512Bytes) {
  const ShortLines out = shortLines();
  openTextFile(files, "out.txt", 2, FileMode::output, kAt);
  writeAll(2, out.lines);
  // Before the close just the full buffers have gone out: 5005 / 512 = 9.
  EXPECT_EQ(fake.writes, static_cast<int>(out.text.size() / 512));
  closeAllChannels(files, kAt);
  // The close writes the remaining 5005 - 9 * 512 = 397 bytes as a tenth transfer. The cut is
  // counted apart from the writes.
  EXPECT_EQ(fake.writes, static_cast<int>((out.text.size() + 511) / 512));
  EXPECT_EQ(fake.cuts, 1);
  EXPECT_EQ(fake.files[kOut], out.text);
}

// Opening for output does not empty the file. The cut waits for the first write-out, so a program
// that stops before then leaves the old content alone.
TEST_F(TextFilesTest, KeepsOldContentUntilTheFirstWriteOut) {
  const std::string old(1000, 'o');
  fake.files[kOut] = old;
  openTextFile(files, "out.txt", 2, FileMode::output, kAt);
  writeLine(files, 2, "new", kAt);
  EXPECT_EQ(fake.files[kOut], old);
  // "new" with its line end takes 5 bytes, so 507 of the 600 characters fill the buffer to 512 and
  // force the first write-out. The other 93 and the line end wait for the close.
  writeLine(files, 2, std::string(600, 'n'), kAt);
  EXPECT_EQ(fake.files[kOut], "new\r\n" + std::string(507, 'n'));
  closeAllChannels(files, kAt);
  EXPECT_EQ(fake.files[kOut], "new\r\n" + std::string(600, 'n') + "\r\n");
}

TEST_F(TextFilesTest, OpensAMissingFileForOutputByCreatingIt) {
  openTextFile(files, "out.txt", 2, FileMode::output, kAt);
  // The first open fails because the file is missing. The handle from creating it is closed again
  // and the file is opened a second time, so the channel works on a handle from an ordinary open
  // for writing.
  EXPECT_EQ(fake.calls,
            (std::vector<std::string>{"open C:\\BBS\\OUT.TXT write", "create C:\\BBS\\OUT.TXT",
                                      "close 5", "open C:\\BBS\\OUT.TXT write"}));
  writeLine(files, 2, "x", kAt);
  closeAllChannels(files, kAt);
  EXPECT_EQ(fake.files[kOut], "x\r\n");
}

TEST_F(TextFilesTest, KeepsTheChannelRules) {
  fake.files[kIn] = "line\r\n";
  fake.files[kOut] = "";
  openTextFile(files, "in.txt", 1, FileMode::input, kAt);
  openTextFile(files, "out.txt", 2, FileMode::output, kAt);
  // Each statement breaks one rule, except "name before channel", which breaks two to show that
  // the name is judged first. The cases for writing an open file use the free channel 3, so their
  // error comes from the file and not the channel; they also spell the name differently, so the
  // match must be made on the resolved path. On a channel for writing, the end test gives
  // badFileMode but a read gives inputPastEndOfFile.
  struct Case {
    std::string title;
    std::function<void()> statement;
    ErrorNumber error;
  } cases[] = {
      {"open channel 0", [&] { openTextFile(files, "x", 0, FileMode::input, kAt); },
       ErrorNumber::badFileNameOrNumber},
      {"open channel 256", [&] { openTextFile(files, "x", 256, FileMode::input, kAt); },
       ErrorNumber::badFileNameOrNumber},
      {"name before channel", [&] { openTextFile(files, "*", 0, FileMode::input, kAt); },
       ErrorNumber::badFileName},
      {"device name", [&] { openTextFile(files, "COM1:", 3, FileMode::input, kAt); },
       ErrorNumber::deviceUnavailable},
      {"channel open already", [&] { openTextFile(files, "in.txt", 1, FileMode::input, kAt); },
       ErrorNumber::fileAlreadyOpen},
      {"writing a file open for reading",
       [&] { openTextFile(files, "IN.TXT", 3, FileMode::output, kAt); },
       ErrorNumber::fileAlreadyOpen},
      {"writing a file open for writing",
       [&] { openTextFile(files, "c:\\bbs\\out.txt", 3, FileMode::output, kAt); },
       ErrorNumber::fileAlreadyOpen},
      {"end test on a closed channel", [&] { atEndOfFile(files, 3, kAt); },
       ErrorNumber::badFileNameOrNumber},
      {"end test on channel 0", [&] { atEndOfFile(files, 0, kAt); },
       ErrorNumber::badFileNameOrNumber},
      {"reading a closed channel", [&] { readLine(files, 3, kAt); },
       ErrorNumber::badFileNameOrNumber},
      {"reading channel 300", [&] { readLine(files, 300, kAt); }, ErrorNumber::badFileNameOrNumber},
      {"writing a closed channel", [&] { writeLine(files, 3, "x", kAt); },
       ErrorNumber::badFileNameOrNumber},
      {"writing channel -1", [&] { writeLine(files, -1, "x", kAt); },
       ErrorNumber::badFileNameOrNumber},
      {"end test on a channel for writing", [&] { atEndOfFile(files, 2, kAt); },
       ErrorNumber::badFileMode},
      {"reading a channel for writing", [&] { readLine(files, 2, kAt); },
       ErrorNumber::inputPastEndOfFile},
      {"writing a channel for reading", [&] { writeLine(files, 1, "x", kAt); },
       ErrorNumber::badFileMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_RUN_ERROR(c.statement(), c.error);
    // A refused statement must leave the table as it was: both channels open, channel 3 still free
    // and no handle left over from a half-finished open.
    EXPECT_TRUE(isOpen(1));
    EXPECT_TRUE(isOpen(2));
    EXPECT_FALSE(isOpen(3));
    EXPECT_EQ(fake.openHandleCount(), 2u);
  }
  EXPECT_EQ(readLine(files, 1, kAt), "line");  // nothing above moved the channels on
}

// Sharing a file is allowed as long as no channel writes to it. Each channel has its own position,
// so both reads return the first line.
TEST_F(TextFilesTest, OpensOneFileForReadingOnSeveralChannels) {
  fake.files[kIn] = "A\r\nB\r\n";
  openTextFile(files, "in.txt", 1, FileMode::input, kAt);
  openTextFile(files, "IN.TXT", 7, FileMode::input, kAt);
  EXPECT_EQ(readLine(files, 1, kAt), "A");
  EXPECT_EQ(readLine(files, 7, kAt), "A");
}

TEST_F(TextFilesTest, ClosesOnlyTheListedChannelsPassingOverClosedOnes) {
  fake.files[kIn] = "A\r\n";
  openTextFile(files, "in.txt", 1, FileMode::input, kAt);
  openTextFile(files, "out.txt", 2, FileMode::output, kAt);
  // Channel 3 is not open, 0 can never be opened, and the second 1 finds its channel closed by the
  // first. None of them raises an error here, although reading or writing such a channel does.
  closeChannels(files, std::array{3, 1, 0, 1}, kAt);
  EXPECT_FALSE(isOpen(1));
  EXPECT_TRUE(isOpen(2));
}

TEST_F(TextFilesTest, AnEmptyListClosesEveryChannel) {
  fake.files[kIn] = "A\r\n";
  openTextFile(files, "in.txt", 1, FileMode::input, kAt);
  openTextFile(files, "out.txt", 2, FileMode::output, kAt);
  // An empty list means every channel, not none, so a caller that builds the list at run time must
  // not pass it empty to mean "nothing to close".
  closeChannels(files, {}, kAt);
  EXPECT_FALSE(isOpen(1));
  EXPECT_FALSE(isOpen(2));
  closeChannels(files, {}, kAt);  // with none open
  EXPECT_EQ(fake.openHandleCount(), 0u);
}

TEST_F(TextFilesTest, AClosedChannelOpensAnotherFile) {
  fake.files[kIn] = "A\r\n";
  fake.files["C:\\BBS\\LEDGER.DAT"] = "L\r\n";
  openTextFile(files, "in.txt", 1, FileMode::input, kAt);
  closeChannels(files, std::array{1}, kAt);
  // The drop file's channel holds the ledger next.
  openTextFile(files, "ledger.dat", 1, FileMode::input, kAt);
  // Nothing of the earlier file may remain in the channel: a leftover buffer would give "A" here.
  EXPECT_EQ(readLine(files, 1, kAt), "L");
}

TEST_F(TextFilesTest, TreatsACharacterDeviceByteByByte) {
  const std::string device = "C:\\DEV\\TTY";
  fake.characterDevices.insert(device);
  // The literal is split because a hex escape takes in as many hex digits as follow it: "\x1AB"
  // would be read as one escape that includes the B. The device thus delivers 6 bytes: A, 0x1A, B,
  // CR, LF, C.
  fake.files[device] =
      "A\x1A"
      "B\r\nC";
  openTextFile(files, "\\dev\\tty", 1, FileMode::input, kAt);
  EXPECT_EQ(readAll(1), (std::vector<std::string>{"A\x1A"
                                                  "B",
                                                  "C"}));  // no end-of-file mark
  EXPECT_EQ(fake.reads, 7);  // one byte at a time, and one more for the end
  closeAllChannels(files, kAt);

  openTextFile(files, "\\dev\\tty", 1, FileMode::output, kAt);
  // Done after the open because a device is not cut, so the bytes put there for reading would
  // otherwise still be in front of the written ones.
  fake.files[device].clear();
  writeLine(files, 1, "X\x1AY", kAt);
  closeAllChannels(files, kAt);
  EXPECT_EQ(fake.files[device], "XY\r\n");  // the mark is not written
  // One write for each of X, Y, CR and LF. The 0x1A causes no write of its own.
  EXPECT_EQ(fake.writes, 4);
  EXPECT_EQ(fake.cuts, 0);
  // Raw mode is set once for the handle, not again for each byte.
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "raw 6"), 1);
}

// Which call of the fake fails, and how.
struct OpenFailureCase {
  std::string title;
  FileMode mode;
  // False sends an open for output down the longer path of open, create, close and reopen, where
  // the create and reopen failures can occur.
  bool fileExists;
  // A pointer to member, so that one table can arm the failure in different calls of the fake.
  InjectedError testing::FakeFiles::*call;
  DosError error;
  // The finer reason behind the plain error. It matters for accessDenied, which by itself cannot
  // tell a sharing or lock conflict from other refusals.
  DosError extended;
  ErrorNumber message;
};

TEST_F(TextFilesTest, ReportsEachFailureToOpen) {
  using F = testing::FakeFiles;
  const DosError none = DosError::none;
  const DosError denied = DosError::accessDenied;
  const DosError sharing = DosError::sharingViolation;
  const DosError lock = DosError::lockViolation;
  // The same DOS error gives different run errors depending on the step. Too many open files reads
  // as fileNotFound for input but tooManyFiles for output. A missing path is pathNotFound at the
  // first open but tooManyFiles at the create or reopen. A sharing conflict turns accessDenied
  // into permissionDenied when opening, yet has no effect when creating. A change to one row's
  // mapping must therefore not be carried over to the other steps.
  const OpenFailureCase cases[] = {
      {"read: path", FileMode::input, true, &F::openError, DosError::pathNotFound, none,
       ErrorNumber::pathNotFound},
      {"read: denied", FileMode::input, true, &F::openError, denied, none,
       ErrorNumber::pathFileAccessError},
      {"read: sharing", FileMode::input, true, &F::openError, denied, sharing,
       ErrorNumber::permissionDenied},
      {"read: lock", FileMode::input, true, &F::openError, denied, lock,
       ErrorNumber::permissionDenied},
      {"read: file", FileMode::input, true, &F::openError, DosError::fileNotFound, none,
       ErrorNumber::fileNotFound},
      {"read: handles", FileMode::input, true, &F::openError, DosError::tooManyOpenFiles, none,
       ErrorNumber::fileNotFound},
      {"read: memory", FileMode::input, true, &F::openError, DosError::notEnoughMemory, none,
       ErrorNumber::fileNotFound},
      {"read: critical", FileMode::input, true, &F::openError, DosError::generalFailure, none,
       ErrorNumber::deviceIoError},
      {"read: not ready", FileMode::input, true, &F::openError, DosError::driveNotReady, none,
       ErrorNumber::diskNotReady},
      {"write: path", FileMode::output, true, &F::openError, DosError::pathNotFound, none,
       ErrorNumber::pathNotFound},
      {"write: denied", FileMode::output, true, &F::openError, denied, none,
       ErrorNumber::pathFileAccessError},
      {"write: sharing", FileMode::output, true, &F::openError, denied, sharing,
       ErrorNumber::permissionDenied},
      {"write: handles", FileMode::output, true, &F::openError, DosError::tooManyOpenFiles, none,
       ErrorNumber::tooManyFiles},
      {"write: memory", FileMode::output, true, &F::openError, DosError::notEnoughMemory, none,
       ErrorNumber::tooManyFiles},
      {"write: write-protected", FileMode::output, true, &F::openError, DosError::writeProtected,
       none, ErrorNumber::permissionDenied},
      {"create: directory full", FileMode::output, false, &F::createError, denied,
       DosError::cannotMakeDirectoryEntry, ErrorNumber::tooManyFiles},
      {"create: denied", FileMode::output, false, &F::createError, denied, none,
       ErrorNumber::pathFileAccessError},
      {"create: sharing", FileMode::output, false, &F::createError, denied, sharing,
       ErrorNumber::pathFileAccessError},
      {"create: file", FileMode::output, false, &F::createError, DosError::fileNotFound, none,
       ErrorNumber::fileNotFound},
      {"create: path", FileMode::output, false, &F::createError, DosError::pathNotFound, none,
       ErrorNumber::tooManyFiles},
      {"create: handles", FileMode::output, false, &F::createError, DosError::tooManyOpenFiles,
       none, ErrorNumber::tooManyFiles},
      {"create: critical", FileMode::output, false, &F::createError, DosError::generalFailure, none,
       ErrorNumber::deviceIoError},
      {"reopen: denied", FileMode::output, false, &F::openAfterCreateError, denied, none,
       ErrorNumber::pathFileAccessError},
      {"reopen: lock", FileMode::output, false, &F::openAfterCreateError, denied, lock,
       ErrorNumber::permissionDenied},
      {"reopen: file", FileMode::output, false, &F::openAfterCreateError, DosError::fileNotFound,
       none, ErrorNumber::fileNotFound},
      {"reopen: path", FileMode::output, false, &F::openAfterCreateError, DosError::pathNotFound,
       none, ErrorNumber::tooManyFiles},
      {"reopen: handles", FileMode::output, false, &F::openAfterCreateError,
       DosError::tooManyOpenFiles, none, ErrorNumber::tooManyFiles},
  };
  for (const OpenFailureCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A fresh fake and table for each case, so that files, handles and armed errors of one case
    // cannot affect the next.
    testing::FakeFiles store;
    store.currentDirectoryPath = "BBS";
    if (c.fileExists) store.files[kIn] = "old\r\n";
    // The 0 lets no call succeed first, so the chosen call fails the first time it is made.
    store.*c.call = InjectedError{c.error, 0, c.extended};
    TextFiles table(store, store);
    EXPECT_RUN_ERROR(openTextFile(table, "in.txt", 1, c.mode, kAt), c.message);
    EXPECT_EQ(table.channels[1], nullptr);
    // Also covers the reopen cases, where a handle had been obtained by the create and must have
    // been closed before the reopen failed.
    EXPECT_EQ(store.openHandleCount(), 0u);
    // An existing file keeps its bytes; a created one stays, empty.
    const bool created = c.call == &F::openAfterCreateError;
    EXPECT_EQ(store.fileBytes(kIn),
              c.fileExists ? std::optional<std::string>("old\r\n")
                           : (created ? std::optional<std::string>("") : std::nullopt));
  }
}

struct RefillFailure {
  DosError error;
  DosError extended;
  ErrorNumber message;
};

// The first two rows differ just in the extended error, which alone turns pathFileAccessError into
// permissionDenied. The critical errors, generalFailure and readFault, both come out as
// deviceIoError.
const RefillFailure kRefillFailures[] = {
    {DosError::accessDenied, DosError::none, ErrorNumber::pathFileAccessError},
    {DosError::accessDenied, DosError::lockViolation, ErrorNumber::permissionDenied},
    {DosError::invalidHandle, DosError::none, ErrorNumber::pathFileAccessError},
    {DosError::generalFailure, DosError::none, ErrorNumber::deviceIoError},
    {DosError::readFault, DosError::none, ErrorNumber::deviceIoError},
};

TEST_F(TextFilesTest, ReportsAFailedRefill) {
  for (const RefillFailure& c : kRefillFailures) {
    SCOPED_TRACE(static_cast<int>(c.error));
    // 602 bytes need two refills: the first brings 512 characters of the line, and the second,
    // which should bring the other 90 bytes, is the one that fails.
    fake.files[kIn] = std::string(600, 'r') + "\r\n";
    // The second refill, inside the line.
    fake.readError = InjectedError{c.error, 1, c.extended};
    openTextFile(files, "in.txt", 1, FileMode::input, kAt);
    EXPECT_RUN_ERROR(readLine(files, 1, kAt), c.message);
    closeAllChannels(files, kAt);
  }
}

// A failed read leaves the channel open, unlike a short write, so the program can still close it,
// and the handle is released at that point.
TEST_F(TextFilesTest, AFailedRefillKeepsTheChannelOpen) {
  for (const RefillFailure& c : kRefillFailures) {
    SCOPED_TRACE(static_cast<int>(c.error));
    fake.files[kIn] = std::string(600, 'r') + "\r\n";
    fake.readError = InjectedError{c.error, 1, c.extended};
    openTextFile(files, "in.txt", 1, FileMode::input, kAt);
    EXPECT_THROW(readLine(files, 1, kAt), RunTimeError);
    EXPECT_TRUE(isOpen(1));
    closeAllChannels(files, kAt);
    EXPECT_EQ(fake.openHandleCount(), 0u);
  }
}

struct WriteOutFailure {
  std::string title;
  int after;  // write calls that succeed first; the first call is the cut
  DosError error;
  DosError extended;
  ErrorNumber message;
  std::string bytes;  // on disk after a later line and the close
};

// With after 0 the cut itself fails; with 1 the cut succeeds and the write behind it fails. The
// cut case keeps the old 1000 bytes, of which "later" and its line end replace 7, leaving 993.
const WriteOutFailure kWriteOutFailures[] = {
    // The cut is not tried again: the later line lands on the old content.
    {"cut denied", 0, DosError::accessDenied, DosError::none, ErrorNumber::pathFileAccessError,
     "later\r\n" + std::string(993, 'o')},
    {"write denied", 1, DosError::accessDenied, DosError::none, ErrorNumber::pathFileAccessError,
     "later\r\n"},
    {"write sharing", 1, DosError::accessDenied, DosError::sharingViolation,
     ErrorNumber::permissionDenied, "later\r\n"},
    {"write fault", 1, DosError::writeFault, DosError::none, ErrorNumber::deviceFault, "later\r\n"},
    {"write protected", 1, DosError::writeProtected, DosError::none, ErrorNumber::permissionDenied,
     "later\r\n"},
};

TEST_F(TextFilesTest, ReportsAFailedWriteOut) {
  for (const WriteOutFailure& c : kWriteOutFailures) {
    SCOPED_TRACE(c.title);
    fake.files[kOut] = std::string(1000, 'o');
    fake.writeError = InjectedError{c.error, c.after, c.extended};
    openTextFile(files, "out.txt", 2, FileMode::output, kAt);
    // 510 characters and the line end fill the buffer to exactly 512 bytes. A full buffer is not
    // written until another byte needs room, so this line succeeds and the next one meets the
    // failure.
    writeLine(files, 2, std::string(510, 'a'), kAt);
    EXPECT_RUN_ERROR(writeLine(files, 2, std::string(86, 'b'), kAt), c.message);
    closeAllChannels(files, kAt);
  }
}

TEST_F(TextFilesTest, AFailedWriteOutLosesItsBytes) {
  for (const WriteOutFailure& c : kWriteOutFailures) {
    SCOPED_TRACE(c.title);
    fake.files[kOut] = std::string(1000, 'o');
    fake.writeError = InjectedError{c.error, c.after, c.extended};
    openTextFile(files, "out.txt", 2, FileMode::output, kAt);
    writeLine(files, 2, std::string(510, 'a'), kAt);
    // The 512 buffered bytes are dropped along with the line that forced them out. Keeping them
    // would make the next write repeat the failed text, and the file would not hold just "later".
    EXPECT_THROW(writeLine(files, 2, std::string(86, 'b'), kAt), RunTimeError);
    EXPECT_TRUE(isOpen(2));
    // The armed error strikes one call, so this line is buffered as usual and reaches the file at
    // the close.
    writeLine(files, 2, "later", kAt);
    closeAllChannels(files, kAt);
    EXPECT_EQ(fake.files[kOut], c.bytes);
    EXPECT_EQ(fake.openHandleCount(), 0u);
  }
}

TEST_F(TextFilesTest, ClosesTheChannelOnAShortWrite) {
  fake.fileSizeLimit = 700;
  openTextFile(files, "out.txt", 2, FileMode::output, kAt);
  writeLine(files, 2, std::string(600, 's'), kAt);
  // The first write-out puts 512 bytes in the file, leaving 90 buffered. The second has 90 + 422
  // bytes, but the limit of 700 has room for 188: the 90 and 98 of the new characters. A short
  // write closes the channel, whereas a refused one leaves it open.
  EXPECT_RUN_ERROR(writeLine(files, 2, std::string(600, 't'), kAt), ErrorNumber::diskFull);
  EXPECT_FALSE(isOpen(2));
  EXPECT_EQ(fake.openHandleCount(), 0u);
  EXPECT_EQ(fake.files[kOut], std::string(600, 's') + "\r\n" + std::string(98, 't'));

  // At closing too; and on a device it is a device error.
  fake.fileSizeLimit = 10;
  openTextFile(files, "out.txt", 2, FileMode::output, kAt);
  // With its line end this is 14 bytes, which stay in the buffer, so the limit of 10 is first met
  // by the close.
  writeLine(files, 2, "twelve bytes", kAt);
  EXPECT_RUN_ERROR(closeAllChannels(files, kAt), ErrorNumber::diskFull);
  EXPECT_FALSE(isOpen(2));
  EXPECT_EQ(fake.files[kOut], "twelve byt");
}

TEST_F(TextFilesTest, ClosesTheChannelBeforeReportingAFailedClose) {
  using F = testing::FakeFiles;
  // The steps of a close in which a failure can occur: writing out the buffer, moving to the end
  // and closing the handle. Whichever fails, the channel must be free and the handle gone before
  // the error is raised.
  struct Case {
    std::string title;
    InjectedError F::*call;
    DosError error;
    ErrorNumber message;
  } cases[] = {
      {"write-out", &F::writeError, DosError::accessDenied, ErrorNumber::pathFileAccessError},
      {"write-out critical", &F::writeError, DosError::driveNotReady, ErrorNumber::diskNotReady},
      {"move to the end", &F::seekError, DosError::accessDenied, ErrorNumber::pathFileAccessError},
      {"close", &F::closeError, DosError::accessDenied, ErrorNumber::pathFileAccessError},
      {"close critical", &F::closeError, DosError::generalFailure, ErrorNumber::deviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    openTextFile(files, "out.txt", 2, FileMode::output, kAt);
    writeLine(files, 2, "x", kAt);
    // Armed after the line is buffered, so the failure falls in the close and not in the open or
    // the write. Nothing has been written out yet, so for writeError the first call hit is the
    // cut.
    fake.*c.call = InjectedError{c.error, 0};
    EXPECT_RUN_ERROR(closeChannels(files, std::array{2}, kAt), c.message);
    EXPECT_FALSE(isOpen(2));
    EXPECT_EQ(fake.openHandleCount(), 0u);
    closeAllChannels(files, kAt);  // nothing left to close
  }

  // A channel for reading has nothing to write out, but a failed close of its handle is reported
  // in the same way.
  fake.files[kIn] = "A\r\n";
  openTextFile(files, "in.txt", 1, FileMode::input, kAt);
  fake.closeError = InjectedError{DosError::accessDenied, 0};
  EXPECT_RUN_ERROR(closeChannels(files, std::array{1}, kAt), ErrorNumber::pathFileAccessError);
  EXPECT_FALSE(isOpen(1));
}

TEST_F(TextFilesTest, ReportsADeviceThatRefusesRawModeOrWritesShort) {
  fake.characterDevices.insert("C:\\DEV\\LP");
  // The open of the device succeeds and the step after it fails. The result is deviceIoError, not
  // the pathFileAccessError that accessDenied gives for a failed open, and the handle already
  // obtained has to be closed.
  fake.rawModeError = InjectedError{DosError::accessDenied, 0};
  EXPECT_RUN_ERROR(openTextFile(files, "\\dev\\lp", 1, FileMode::output, kAt),
                   ErrorNumber::deviceIoError);
  EXPECT_FALSE(isOpen(1));
  EXPECT_EQ(fake.openHandleCount(), 0u);
}

TEST(TextFilesEndSteps, CloseWhatIsLeftOpenSoWrittenTextReachesTheFile) {
  testing::FakeHost fake;
  // With output redirected, the error message ends up in standardOutput, where the test can search
  // for it.
  fake.terminal.outputIsConsole = false;
  fake.files.files["C:\\LEDGER.DAT"] = "old\r\n";
  runInFrame(fake.host(), [](RunState& run) {
    openTextFile(run.files, "ledger.dat", 1, FileMode::input, kAt);
    openTextFile(run.files, "work.tmp", 2, FileMode::output, kAt);
    writeLine(run.files, 2, "written before the failure", kAt);
    readLine(run.files, 1, kAt);
    // The file has one line, so this second read raises the run error that ends the frame. The
    // line written to channel 2 is still buffered then, and it is the frame's own close that
    // brings it to the file.
    readLine(run.files, 1, kAt);
  });
  EXPECT_EQ(fake.files.files["C:\\WORK.TMP"], "written before the failure\r\n");
  EXPECT_EQ(fake.files.openHandleCount(), 0u);
  EXPECT_NE(fake.terminal.standardOutput.find("Input past end of file"), std::string::npos);
}

TEST(TextFilesEndSteps, ReportEachFailedCloseInTurn) {
  testing::FakeHost fake;
  fake.terminal.outputIsConsole = false;
  runInFrame(fake.host(), [&](RunState& run) {
    openTextFile(run.files, "a.tmp", 1, FileMode::output, kAt);
    openTextFile(run.files, "b.tmp", 2, FileMode::output, kAt);
    writeLine(run.files, 1, "a", kAt);
    writeLine(run.files, 2, "b", kAt);
    // Set after both lines are buffered, so that each close meets the limit: 3 bytes are due and
    // one fits.
    fake.files.fileSizeLimit = 1;
    normalEnd(run, "report");
  });
  const std::string& out = fake.terminal.standardOutput;
  const std::size_t first = out.find("Disk full");
  ASSERT_NE(first, std::string::npos);
  // The failure on the first channel must not stop the second from being closed and reported.
  EXPECT_NE(out.find("Disk full", first + 1), std::string::npos);  // once for each channel
  EXPECT_EQ(fake.files.openHandleCount(), 0u);
  EXPECT_EQ(fake.files.files["C:\\A.TMP"], "a");
}

}  // namespace
}  // namespace tolvy
