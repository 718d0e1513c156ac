#include "records/RecordStatements.h"

#include "platform/Text.h"
#include "records/modMain.h"

namespace vt {

bool findRowKey(MySqlConnection& connection, const std::string& query, std::int64_t& id) {
  auto result = connection.Select(query);
  if (!result) {
    id = 0;
    return false;
  }
  if (result->atEnd()) {
    return false;
  }
  result->moveFirst();
  id = toInt64(result->text("ID"));
  return true;
}

bool saveFailed(const MySqlConnection& connection) {
  return !trim(connection.errorMessage()).empty();
}

bool runSaveStatement(MySqlConnection& connection, const std::string& statement,
                      std::string& errorMessage) {
  connection.Execute(statement);
  if (!saveFailed(connection)) {
    return true;
  }
  errorMessage = connection.errorMessage();
  return false;
}

bool saveRow(MySqlConnection& connection, std::int64_t& id,
             const std::function<std::string()>& update, const std::function<std::string()>& insert,
             std::string& errorMessage) {
  if (id != 0) {
    return runSaveStatement(connection, update(), errorMessage);
  }
  if (!runSaveStatement(connection, insert(), errorMessage)) {
    return false;
  }
  const std::int64_t key = modMain::dbGetLastID("ID", modMain::mysqlTable);
  if (key < 1) {
    return false;
  }
  id = key;
  return true;
}

bool replaceChildRows(MySqlConnection& connection, const std::string& deleteStatement,
                      std::string_view table, std::string_view insertHead, std::size_t childCount,
                      const std::function<std::string(std::size_t)>& valuesOf,
                      std::string& errorMessage) {
  // What the server said of rows that are then taken back says nothing of what is stored.
  const MySqlConnection::Warnings warningsBefore = connection.warnings();
  if (!runSaveStatement(connection, "SAVEPOINT vellumtide_children", errorMessage)) {
    return false;
  }
  const auto takeBack = [&] {
    connection.Execute("ROLLBACK TO SAVEPOINT vellumtide_children");
    connection.restoreWarnings(warningsBefore);
    return false;
  };
  if (!runSaveStatement(connection, deleteStatement, errorMessage)) {
    return takeBack();
  }
  const BatchSupport& support = connection.batchSupport();
  const bool batched = support.batches(table);
  std::size_t first = 0;
  while (first < childCount) {
    std::string statement(insertHead);
    statement += valuesOf(first);
    std::size_t end = first + 1;
    for (; batched && end < childCount; ++end) {
      const std::string values = valuesOf(end);
      if (statement.size() + 1 + values.size() > support.statementBytes) {
        break;
      }
      statement += ',';
      statement += values;
    }
    std::string batchError;
    if (!runSaveStatement(connection, statement, end - first == 1 ? errorMessage : batchError)) {
      if (end - first == 1) {
        return takeBack();
      }
      for (std::size_t i = first; i < end; ++i) {
        if (!runSaveStatement(connection, std::string(insertHead) + valuesOf(i), errorMessage)) {
          return takeBack();
        }
      }
    }
    first = end;
  }
  return true;
}

}  // namespace vt
