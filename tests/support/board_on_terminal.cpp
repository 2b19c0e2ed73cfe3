/*
 * Fills a board's directory with files and starts a program there on a terminal; a failed chmod
 * throws before the program is started.
 */
#include "tests/support/board_on_terminal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tolvy::testing {

void writeBoardFiles(const TempDirectory& board, const std::vector<BoardFile>& files) {
  for (const BoardFile& file : files) {
    board.writeFile(file.name, file.bytes);
    if (file.executable && ::chmod(board.pathOf(file.name).c_str(), 0755) != 0) {
      throw std::runtime_error("chmod " + file.name + ": " + std::strerror(errno));
    }
  }
}

BoardOnTerminal::BoardOnTerminal(const std::string& program, const std::vector<BoardFile>& files,
                                 TerminalRunOptions options) {
  // The files must be there first, as the program may read them as soon as it runs.
  writeBoardFiles(board_, files);
  screen_.emplace(program, board_.path(), std::move(options));
}

}  // namespace tolvy::testing
