#pragma once

#include <string>

// The statements that create and upgrade the export's MySQL schema. Database and table names go
// between backquotes with every backquote in them doubled. Every table is created in utf8mb4 with
// utf8mb4_general_ci, so it holds four-byte characters also inside a database whose default
// character set is another one.
namespace vt::schema {

// CREATE DATABASE in utf8mb4, the character set the connection speaks.
std::string createDatabase(const std::string& databaseName);
// The titles table, in its current layout.
std::string createTitlesTable(const std::string& databaseName, const std::string& table);
// Adds the 14 columns that a titles table of the older layout lacks.
std::string upgradeTitlesTable(const std::string& databaseName, const std::string& table);

extern const char* const kCreateShelves;
extern const char* const kCreateShelfTitles;
extern const char* const kCreateBorrowers;
// duedate is 32 characters wide: the store's due dates do not fit in 10.
extern const char* const kCreateLoans;

}  // namespace vt::schema
