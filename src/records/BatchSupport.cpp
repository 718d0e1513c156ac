#include "records/BatchSupport.h"

#include <algorithm>

#include "platform/Text.h"
#include "records/MySqlConnection.h"

namespace vt {

namespace {

// A batch this size already saves almost every round trip; larger ones only cost memory and
// keep the window waiting longer.
constexpr std::size_t kLargestBatchBytes = 1 << 20;

}  // namespace

bool BatchSupport::batches(std::string_view table) const {
  return statementBytes > 0 && transactionalTables.count(std::string(table)) > 0;
}

BatchSupport BatchSupport::read(MySqlConnection& db) {
  BatchSupport support;
  const bool asked = db.ForEachRow(
      "SELECT @@max_allowed_packet, @@innodb_autoinc_lock_mode, @@auto_increment_increment, "
      "TABLE_NAME FROM "
      "information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND ENGINE = 'InnoDB'",
      [&support](const std::vector<std::optional<std::string_view>>& row) {
        if (row.size() < 4 || !row[0] || !row[3]) {
          return;
        }
        const double packet = toNumber(*row[0]);
        support.statementBytes =
            std::min(kLargestBatchBytes, static_cast<std::size_t>(std::max(0.0, packet / 4)));
        const std::string_view mode = row[1].value_or("");
        // Keys in steps of more than one (auto_increment_increment, as replicated clusters
        // set it) do not follow from the first by counting.
        support.consecutiveKeys = (mode == "0" || mode == "1") && row[2].value_or("") == "1";
        support.transactionalTables.emplace(*row[3]);
      });
  if (!asked) {
    return BatchSupport{};
  }
  return support;
}

}  // namespace vt
