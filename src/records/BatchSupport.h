#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace vt {

class MySqlConnection;

// What a server and its tables allow when an export sends many rows in one statement, asked once
// per connection. Rows are batched only into tables whose engine rolls a failed statement back
// whole and keeps savepoints (InnoDB): a batch that fails is retried row by row, and a batch that
// was sent can be taken back.
struct BatchSupport {
  // The rows of one multi-row INSERT get consecutive keys (InnoDB's innodb_autoinc_lock_mode 0
  // or 1, and auto_increment_increment 1), so each row's key follows from the first. Otherwise
  // new rows go one per statement (where the server takes no arrays).
  bool consecutiveKeys = false;
  // The most one batched statement holds, well below the server's max_allowed_packet; 0 when
  // the server could not be asked, and nothing is batched.
  std::size_t statementBytes = 0;
  std::set<std::string> transactionalTables;

  // Whether rows of the table may be sent in batches.
  bool batches(std::string_view table) const;

  // Asks the connected database.
  static BatchSupport read(MySqlConnection& db);
};

}  // namespace vt
