/*
 * Turns a message number into its fixed text by binary search over a table built at compile time.
 * The search relies on the table's order, so a check at compile time guards that order before a
 * lookup can run. A number with no entry ends in a second lookup, under a number the table does
 * hold. Nothing here changes after the build, so lookups share no mutable state and need no set-up
 * call.
 */
#include "runtime/failures/message_table.h"

#include <algorithm>
#include <array>

namespace tolvy {
namespace {

// The array's size is deduced from its entries, so a new message needs no count changed, but it
// must go in at its place by number. Texts are handed out exactly as spelled, line ends included:
// 8001h ends in a bare CR, and the 9Axxh texts carry their own CR LF pairs.
constexpr std::array kMessages{
    MessageEntry{0x1002, "Syntax error"},
    MessageEntry{0x1003, "RETURN without GOSUB"},
    MessageEntry{0x1004, "Out of DATA"},
    MessageEntry{0x1005, "Illegal function call"},
    MessageEntry{0x1006, "Overflow"},
    MessageEntry{0x1007, "Out of memory"},
    MessageEntry{0x1009, "Subscript out of range"},
    MessageEntry{0x100A, "Duplicate definition"},
    MessageEntry{0x100B, "Division by zero"},
    MessageEntry{0x100D, "Type mismatch"},
    MessageEntry{0x100E, "Out of string space"},
    MessageEntry{0x1010, "String formula too complex"},
    MessageEntry{0x1013, "No RESUME"},
    MessageEntry{0x1014, "RESUME without error"},
    MessageEntry{0x1018, "Device timeout"},
    MessageEntry{0x1019, "Device fault"},
    MessageEntry{0x101B, "Out of paper"},
    MessageEntry{0x1027, "CASE ELSE expected"},
    MessageEntry{0x1028, "Variable required"},
    MessageEntry{0x1032, "FIELD overflow"},
    MessageEntry{0x1033, "Internal error"},
    MessageEntry{0x1034, "Bad file name or number"},
    MessageEntry{0x1035, "File not found"},
    MessageEntry{0x1036, "Bad file mode"},
    MessageEntry{0x1037, "File already open"},
    MessageEntry{0x1038, "FIELD statement active"},
    MessageEntry{0x1039, "Device I/O error"},
    MessageEntry{0x103A, "File already exists"},
    MessageEntry{0x103B, "Bad record length"},
    MessageEntry{0x103D, "Disk full"},
    MessageEntry{0x103E, "Input past end of file"},
    MessageEntry{0x103F, "Bad record number"},
    MessageEntry{0x1040, "Bad file name"},
    MessageEntry{0x1043, "Too many files"},
    MessageEntry{0x1044, "Device unavailable"},
    MessageEntry{0x1045, "Communication-buffer overflow"},
    MessageEntry{0x1046, "Permission denied"},
    MessageEntry{0x1047, "Disk not ready"},
    MessageEntry{0x1048, "Disk-media error"},
    MessageEntry{0x1049, "Advanced feature unavailable"},
    MessageEntry{0x104A, "Rename across disks"},
    MessageEntry{0x104B, "Path/File access error"},
    MessageEntry{0x104C, "Path not found"},
    MessageEntry{0x10FF, "Unprintable error"},
    MessageEntry{0x8000, "Redo from start"},
    MessageEntry{0x8001, "Bytes free\r"},
    MessageEntry{0x8006, "Random-number seed (-32768 to 32767)"},
    MessageEntry{0x8007, "Hit any key to return to system"},
    MessageEntry{0x8008, " in "},
    MessageEntry{0x8009, " of "},
    MessageEntry{0x800A, "line "},
    MessageEntry{0x800B, "module "},
    MessageEntry{0x800C, " at address "},
    MessageEntry{0x800D, "*Break*"},
    MessageEntry{0x9000, "String space corrupt"},
    MessageEntry{0x9005, "Error in EXE file"},
    MessageEntry{0x9006, "STOP"},
    MessageEntry{0x9007, "Out of stack space"},
    MessageEntry{0x9400, "No line number in "},
    MessageEntry{0x9800, "Requires DOS 2.10 or later"},
    MessageEntry{0x9801, "Error during run-time initialization"},
    MessageEntry{0x9802, "Out of memory"},
    MessageEntry{0x9803, "DOS memory-arena error"},
    MessageEntry{0x9804, "Far heap corrupt"},
    MessageEntry{0x9A00, "R6000\r\n- stack overflow\r\n"},
    MessageEntry{0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    MessageEntry{0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    MessageEntry{0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
    MessageEntry{0x9A09, "R6009\r\n- not enough space for environment\r\n"},
    MessageEntry{0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
    MessageEntry{0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
    MessageEntry{0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
    MessageEntry{0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    MessageEntry{0x9AFF, "\r\nrun-time error "},
};

// An entry out of order stops the build, where the binary search could otherwise miss numbers that
// are present. Equal neighbours pass this check, and a lookup would then give the first of them.
static_assert(std::is_sorted(kMessages.begin(), kMessages.end(),
                             [](const MessageEntry& a, const MessageEntry& b) {
                               return a.number < b.number;
                             }));

// This number must keep its entry in the table: the fallback looks it up through the same
// function, which would call itself without end if it were gone.
constexpr std::uint16_t kUnprintableError = 0x10FF;

}  // namespace

std::span<const MessageEntry> messageTable() {
  return kMessages;
}

std::string_view messageText(std::uint16_t number) {
  // Finds the first entry not below the number, which need not be a match: 1008h stops at 1009h,
  // and a number above 9AFFh gives the end.
  const auto* found =
      std::lower_bound(kMessages.begin(), kMessages.end(), number,
                       [](const MessageEntry& entry, std::uint16_t n) { return entry.number < n; });
  // The end is tested first because there is no entry there to read. The returned view points at a
  // string literal, so it stays valid for the whole run.
  if (found != kMessages.end() && found->number == number) return found->text;
  return messageText(kUnprintableError);
}

}  // namespace tolvy
