#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/MySqlConnection.h"

// The statements through which the title, shelf and borrower records find, write and replace
// their rows, with the one failure test they share.
namespace vt {

// Finds a record's row by a query for its key: the first row's "ID" becomes the key, every digit
// of it, and true is returned. A query without rows leaves the key as it was; a failed query sets
// it to 0.
bool findRowKey(MySqlConnection& connection, const std::string& query, std::int64_t& id);

// The failure test of a record's save, after a statement: the connection's error message, with
// blanks at both ends removed, is not empty. A message of blanks only counts as success: the
// test is on the trimmed text, for all three records and the batched titles alike.
bool saveFailed(const MySqlConnection& connection);

// Runs one statement of a record's save and tells whether it succeeded (saveFailed); when it
// failed, the message goes into errorMessage as the connection gives it, untrimmed.
bool runSaveStatement(MySqlConnection& connection, const std::string& statement,
                      std::string& errorMessage);

// Writes a record's own row: the UPDATE when the record has a key, else the INSERT, after which
// the key is the one the server gave the new row. False when the statement fails (as for
// runSaveStatement) or the server reports a new key below 1 (errorMessage then stays as it was).
bool saveRow(MySqlConnection& connection, std::int64_t& id,
             const std::function<std::string()>& update, const std::function<std::string()>& insert,
             std::string& errorMessage);

// Replaces a record's child rows (a shelf's entries, a borrower's loans) as one unit: the delete,
// then the children in order, each INSERT being insertHead followed by the child's values
// ("(...)"). Where the table takes batches, several children go in one INSERT (insertHead
// "(...),(...)"), and an INSERT that fails, which stores none of its children, is retried one
// child at a time to find the one that fails. When the delete or a child fails, the unit goes
// back to where it began (a savepoint in the open transaction): the rows the delete removed are
// there again, none of the new children stays, and errorMessage holds the first failure's
// message. A table without transactions (MyISAM) cannot go back: there the children before the
// failing one stay and the deleted rows are gone.
// A statement after which the server holds no transaction (it rolled the whole one back, while
// the connection watches it) raises TransactionEndedError before anything is taken back or
// retried.
bool replaceChildRows(MySqlConnection& connection, const std::string& deleteStatement,
                      std::string_view table, std::string_view insertHead, std::size_t childCount,
                      const std::function<std::string(std::size_t)>& valuesOf,
                      std::string& errorMessage);

}  // namespace vt
