/*
 * Runs one save statement and reports failure by the connection's error message, which is trimmed
 * only for the test.
 */
#include "records/SaveStatement.h"

#include "platform/Text.h"

namespace vt {

bool runSaveStatement(MySqlConnection& connection, const std::string& statement,
                      std::string& errorMessage) {
  connection.Execute(statement);
  if (trim(connection.errorMessage()).empty()) {
    return true;
  }
  errorMessage = connection.errorMessage();
  return false;
}

}  // namespace vt
