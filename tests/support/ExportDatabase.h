#pragma once

#include <optional>
#include <string>

#include "support/TestMySql.h"

namespace vt::test {

// Creates the titles table under the given name, when there is one, and the four side tables,
// each as the connection step creates it.
void createExportTables(const TestDatabase& db, const std::optional<std::string>& titlesTable);
// Deletes every row of the four side tables and of the titles table, when there is one.
void emptyTables(const TestDatabase& db, const std::optional<std::string>& titlesTable);
// Waits for the database's export lock, which the session of a run that lost its connection
// holds until the server has ended it, and expects it free.
void expectExportLockFreed(const TestDatabase& db);

}  // namespace vt::test
