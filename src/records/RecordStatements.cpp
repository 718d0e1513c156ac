#include "records/RecordStatements.h"

#include "platform/Text.h"
#include "records/modMain.h"

namespace vt {

bool findRowKey(MySqlConnection& connection, const std::string& query, std::int32_t& id) {
  auto result = connection.Select(query);
  if (!result) {
    id = 0;
    return false;
  }
  if (result->atEnd()) {
    return false;
  }
  result->moveFirst();
  id = toInt32(toNumber(result->text("ID")));
  return true;
}

bool runSaveStatement(MySqlConnection& connection, const std::string& statement,
                      std::string& errorMessage) {
  connection.Execute(statement);
  if (trim(connection.errorMessage()).empty()) {
    return true;
  }
  errorMessage = connection.errorMessage();
  return false;
}

bool saveRow(MySqlConnection& connection, std::int32_t& id,
             const std::function<std::string()>& update, const std::function<std::string()>& insert,
             std::string& errorMessage) {
  if (id != 0) {
    return runSaveStatement(connection, update(), errorMessage);
  }
  if (!runSaveStatement(connection, insert(), errorMessage)) {
    return false;
  }
  const std::int32_t key = modMain::dbGetLastID("ID", modMain::mysqlTable);
  if (key < 1) {
    return false;
  }
  id = key;
  return true;
}

bool replaceChildRows(MySqlConnection& connection, const std::string& deleteStatement,
                      std::size_t childCount,
                      const std::function<std::string(std::size_t)>& insertOf,
                      std::string& errorMessage) {
  connection.Execute(deleteStatement);
  for (std::size_t i = 0; i < childCount; ++i) {
    if (!runSaveStatement(connection, insertOf(i), errorMessage)) {
      return false;
    }
  }
  return true;
}

}  // namespace vt
