#include "launcher/enigma_db.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace tolvy::launcher {
namespace {

// A live board holds the database in WAL mode, where a reader never waits for a writer;
// only a checkpoint or a recovery can hold it for a moment.
constexpr int kBusyMilliseconds = 1000;

struct CloseDatabase {
  void operator()(sqlite3* database) const { sqlite3_close(database); }
};
struct FinishStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinishStatement>;

std::string errorOf(sqlite3* database) {
  // The system's reason where the library had one ("No such file or directory"), which
  // says more than "unable to open database file".
  const int systemError = database != nullptr ? sqlite3_system_errno(database) : 0;
  if (systemError != 0) return std::strerror(systemError);
  return database != nullptr ? sqlite3_errmsg(database) : "out of memory";
}

// "12", or "12.0" as the board has stored whole numbers at times; a count below 0 is no
// figure a caller can have.
std::optional<std::int64_t> countOf(sqlite3_stmt* row) {
  switch (sqlite3_column_type(row, 0)) {
    case SQLITE_INTEGER: {
      const std::int64_t value = sqlite3_column_int64(row, 0);
      if (value < 0) return std::nullopt;
      return value;
    }
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(row, 0);
      if (value != std::floor(value) || value < 0 || value > 9.0e15) return std::nullopt;
      return static_cast<std::int64_t>(value);
    }
    case SQLITE_TEXT: {
      std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
      if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
        if (text.substr(dot + 1).find_first_not_of('0') != std::string_view::npos) {
          return std::nullopt;
        }
        text = text.substr(0, dot);
      }
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
      }
      return value;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

const bool kReadsEnigmaDatabase = true;

std::variant<std::int64_t, std::string> enigmaPostCount(const std::string& databasePath,
                                                        std::int64_t userId) {
  sqlite3* opened = nullptr;
  const int openError =
      sqlite3_open_v2(databasePath.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  const Database database(opened);
  if (openError != SQLITE_OK) return errorOf(database.get());
  sqlite3_busy_timeout(database.get(), kBusyMilliseconds);

  // One statement, one snapshot: the user and the count are read as of the same moment.
  constexpr const char* kQuery =
      "SELECT (SELECT prop_value FROM user_property WHERE user_id = ?1 AND prop_name = ?2), "
      "EXISTS (SELECT 1 FROM user WHERE id = ?1)";
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare_v2(database.get(), kQuery, -1, &prepared, nullptr) != SQLITE_OK) {
    return errorOf(database.get());
  }
  const Statement query(prepared);
  sqlite3_bind_int64(query.get(), 1, userId);
  sqlite3_bind_text(query.get(), 2, "post_count", -1, SQLITE_STATIC);
  if (sqlite3_step(query.get()) != SQLITE_ROW) return errorOf(database.get());
  if (sqlite3_column_int(query.get(), 1) == 0) return "it has no user " + std::to_string(userId);
  if (sqlite3_column_type(query.get(), 0) == SQLITE_NULL) return std::int64_t{0};
  const std::optional<std::int64_t> count = countOf(query.get());
  if (!count) return "the post count of user " + std::to_string(userId) + " is no number";
  return *count;
}

}  // namespace tolvy::launcher
