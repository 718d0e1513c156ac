/*
 * Defines Window1's database setup methods, and each returns false without touching a connection.
 * A caller that checks their results sees every step as not done.
 */
#include "app/Window1.h"

// Placeholder until the export engine lands.
bool Window1::ConnectToDB() { return false; }
bool Window1::CreateDatabase() { return false; }
bool Window1::TableExists(const std::string&) { return false; }
bool Window1::CreateTable(const std::string&) { return false; }
bool Window1::UpgradeDB() { return false; }
bool Window1::CreateShelvesTable() { return false; }
bool Window1::CreateShelfTitlesTable() { return false; }
bool Window1::CreateLoansTable() { return false; }
bool Window1::CreateBorrowersTable() { return false; }
