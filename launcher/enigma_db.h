#pragma once

// ENiGMA½ writes line 52 of DOOR.SYS, the messages the caller has left, as a constant "0",
// but keeps each user's post count in its user database (db/user.sqlite3): table
// user(id, user_name), and user_property(user_id, prop_name, prop_value) with a row
// "post_count" from the user's first post on. Line 26 of its DOOR.SYS is the user's id.

#include <cstdint>
#include <string>
#include <variant>

namespace tolvy::launcher {

/// Whether this build reads the database at all; where it does not, --enigma-db is refused.
extern const bool kReadsEnigmaDatabase;

/// The post count of the user in the database, 0 when the user has none yet; else (a count
/// below 0 among them) the
/// reason it cannot be given, in words that follow "cannot read the user database FILE: ".
/// The database is only read, beside a board that writes it meanwhile.
std::variant<std::int64_t, std::string> enigmaPostCount(const std::string& databasePath,
                                                        std::int64_t userId);

}  // namespace tolvy::launcher
