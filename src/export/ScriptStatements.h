#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/MediaItem.h"

// The statement lines of the SQL script that Make Script writes: each one is a whole statement
// on one line, ready to be replayed by a MySQL client. Every value is escaped for a
// single-quoted MySQL string literal, and every database or table name for backquotes, so a
// replayed script stores the store's exact text.
namespace vt::script {

// A value for a single-quoted string literal as MySQL reads it: a single quote doubled, and
// backslash, NUL, line feed, carriage return and Ctrl-Z written as backslash escapes. An escape
// right after a byte of 0x80 or more begins a new literal ("' '" comes first), so no client
// reading the script in a multi-byte character set takes that byte and the backslash for one
// character. The result holds no line break.
std::string escapeValue(std::string_view value);

// Whether every client reads the name between backquotes as the server does. In gbk, big5, sjis
// and cp932 a byte of 0x80 or more followed by a backquote is one character, and a name can
// carry no escape to prevent that: a name that ends in a non-ASCII character, or has one right
// before a backquote, would stay open in such a client, which would then read what follows it
// (values too) as the client's own input.
bool nameReadsAlikeInEveryClient(std::string_view name);

// The schema section: the connection's character set, the session's SQL mode made one in which
// the script reads as written, the database, USE, and the five tables.
std::vector<std::string> schemaLines(const std::string& database, const std::string& titlesTable);

// The titles line: the INSERT of MediaItem's Save with the script's escapes, writing the title's
// saved columns as the title holds them (systemCreated already as date-time text).
std::string titleLine(const std::string& titlesTable, const MediaItem& title);

std::string shelfLine(const std::string& shelfName, const std::string& shelfUuid);
std::string shelfEntryLine(const std::string& shelfUuid, const std::string& titleUuid);
// Gives every shelf entry the key that the server gave its shelf; written once after the shelves.
extern const char* const kShelfKeysUpdate;

std::string borrowerLine(const std::string& abUniqueID, const std::string& firstName,
                         const std::string& lastName);
std::string loansDeleteLine(const std::string& abUniqueID);
std::string loanLine(const std::string& abUniqueID, const std::string& mediaID,
                     const std::string& dueDate);

}  // namespace vt::script
