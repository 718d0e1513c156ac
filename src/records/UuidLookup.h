#pragma once

#include <string>
#include <string_view>

namespace vt {

class MySqlConnection;

// How the server finds a title's row by its UUID (MediaItem::LoadByUUID), as far as the index of
// keys (TitleKeys) must know it to give the same answers. The lookup has no ORDER BY, so of
// several rows of one UUID the first one the server meets wins; and which rows hold the UUID is
// for the UUID column's collation to say.
namespace uuidLookup {

// Whether the index answers for the table exactly as the lookup does, asked of the server's
// information_schema in one query. It does for an InnoDB table, not partitioned, whose primary
// key is ID alone, read in ascending order, so the server meets the rows in the order of their
// keys, and in which no index holds the UUID together with another column (a scan of such an
// index meets them in another order); whose UUID column is text in a collation that compares as
// the index does; and which has no trigger (a trigger may store a row otherwise than it was
// sent, or change rows the index knows). False when anything of this is not so or cannot be
// told.
bool indexAnswersAsTheServer(MySqlConnection& db, const std::string& table);

// Whether the collation compares texts of plain printable ASCII as the index does: trailing
// blanks do not count, and texts it takes for the same are the same in capitals. Only collations
// known to do so are named; any other is left to the server.
bool foldsAsTheIndex(std::string_view collation);

}  // namespace uuidLookup
}  // namespace vt
