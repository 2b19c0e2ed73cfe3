// Where the launcher is built without SQLite: the option is there, and says so.

#include "launcher/enigma_db.h"

namespace tolvy::launcher {

const bool kReadsEnigmaDatabase = false;

std::variant<std::int64_t, std::string> enigmaPostCount(const std::string&, std::int64_t) {
  return std::string("this build of tolvy-door reads no ENiGMA user database");
}

}  // namespace tolvy::launcher
