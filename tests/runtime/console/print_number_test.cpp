/*
 * Prints three single-precision values to redirected output and compares the text: seven
 * significant digits, a blank where a minus sign would stand, a blank after each number.
 */
#include "runtime/console/print_number.h"

#include <gtest/gtest.h>

#include "tests/support/fake_terminal.h"

namespace tolvy {
namespace {

TEST(PrintNumber, PrintsANumberInItsPrintedForm) {
  testing::FakeTerminal terminal;
  terminal.outputIsConsole = false;
  Console console(terminal);
  detectRedirection(console);
  printNumber(console, 37.0f / 150.0f, PrintEnd::semicolon);
  printNumber(console, -12345678.0f, PrintEnd::semicolon);
  printNumber(console, 0.0f, PrintEnd::semicolon);
  EXPECT_EQ(terminal.standardOutput, " .2466667 -1.234568E+07  0 ");
}

}  // namespace
}  // namespace tolvy
