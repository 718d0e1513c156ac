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
  static constexpr std::string_view kSavepoint = "SAVEPOINT vellumtide_children";
  // What the server said of rows that are then taken back says nothing of what is stored.
  const MySqlConnection::Warnings warningsBefore = connection.warnings();
  const auto takeBack = [&] {
    connection.Execute("ROLLBACK TO SAVEPOINT vellumtide_children");
    connection.restoreWarnings(warningsBefore);
    return false;
  };
  const BatchSupport& support = connection.batchSupport();
  const bool batched = support.batches(table);
  // The children from first on that fit in one INSERT of at most room bytes (one at least).
  const auto insertFrom = [&](std::size_t first, std::size_t room, std::size_t& end) {
    std::string statement(insertHead);
    statement += valuesOf(first);
    for (end = first + 1; batched && end < childCount; ++end) {
      const std::string values = valuesOf(end);
      if (statement.size() + 1 + values.size() > room) {
        break;
      }
      statement += ',';
      statement += values;
    }
    return statement;
  };
  // An INSERT of several children that failed stored none of them: each is sent alone to find
  // the one that fails.
  const auto insertEachOf = [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
      if (!runSaveStatement(connection, std::string(insertHead) + valuesOf(i), errorMessage)) {
        return false;
      }
    }
    return true;
  };

  std::size_t first = 0;
  bool begun = false;
  if (batched) {
    // The savepoint, the delete and the first children in one request, each statement run as if
    // it came alone: a unit costs one round trip to the server where it can.
    std::string request = std::string(kSavepoint) + ';' + deleteStatement + ';';
    std::size_t end = 0;
    if (childCount > 0) {
      const std::size_t room =
          support.statementBytes > request.size() ? support.statementBytes - request.size() : 1;
      request += insertFrom(0, room, end);
      request += ';';
    }
    connection.ExecuteStatements(request);
    const std::size_t succeeded = connection.statementsSucceeded();
    if (!saveFailed(connection) && !connection.warningsUnread()) {
      first = end;
      begun = true;
    } else if (succeeded == 0) {
      // No savepoint, nothing done; or the request could not be sent at all.
      errorMessage = connection.errorMessage();
      return false;
    } else if (succeeded == 1 && saveFailed(connection)) {
      errorMessage = connection.errorMessage();  // the delete
      return takeBack();
    } else if (succeeded == 2 && saveFailed(connection)) {
      if (end == 1) {
        errorMessage = connection.errorMessage();
        return takeBack();
      }
      if (!insertEachOf(0, end)) {
        return takeBack();
      }
      first = end;
      begun = true;
    } else {
      // The savepoint or the delete drew warnings that the server no longer lists: the unit is
      // taken back and done again one statement at a time, so each tells its own.
      takeBack();
    }
  }
  if (!begun) {
    if (!runSaveStatement(connection, std::string(kSavepoint), errorMessage)) {
      return false;
    }
    if (!runSaveStatement(connection, deleteStatement, errorMessage)) {
      return takeBack();
    }
  }
  while (first < childCount) {
    std::size_t end = first;
    const std::string statement = insertFrom(first, support.statementBytes, end);
    std::string batchError;
    if (!runSaveStatement(connection, statement, end - first == 1 ? errorMessage : batchError)) {
      if (end - first == 1 || !insertEachOf(first, end)) {
        return takeBack();
      }
    }
    first = end;
  }
  return true;
}

}  // namespace vt
