#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "records/MySqlConnection.h"
#include "records/StoreConnection.h"

class plist;
namespace vt {
class AddressBook;
}

// The program's shared state: the settings that the main window edits and the preferences file
// keeps, the export flags, the command-line flag, the preferences document, the address book and
// the two open database connections. Every global starts as zero; readers take the value current
// at the moment of use. A file or folder is a path that need not exist; none means no object.
namespace modMain {

using FileObject = std::optional<std::filesystem::path>;

inline bool blCmdMode = false;
inline FileObject preferencesFile;
inline bool libraryHasBeenLoaded = false;
inline std::shared_ptr<vt::AddressBook> ABBook;
inline std::shared_ptr<plist> prefs;
inline std::string mysqlDBName;
inline std::string mysqlTable;
inline std::string mysqlHostName;
inline std::int32_t mysqlPort = 0;
// The settings file's port as written there when it is no whole decimal number from 0 to 65535
// ("abc", "0x3306", "3306abc", "70000"): Export to DB refuses it, and a save leaves it in the
// file, until the port field sets a port. Nothing while mysqlPort is the port.
inline std::optional<std::string> mysqlPortAsWritten;
inline std::string mysqlUser;
inline std::string mysqlPass;
// The eleven export flags; records/ExportFlags.h gives each its check box, settings key and
// defaults, and lists them in the orders the program goes through them.
inline bool blExportAlbums = false;
inline bool blExportBooks = false;
inline bool blExportMovies = false;
inline bool blExportImages = false;
inline bool blExportLoans = false;
inline bool blExportShelves = false;
inline FileObject deliciousLibraryFile;
inline std::string deliciousLibraryFileName;
inline FileObject ImageExportDir;
inline std::string ImageExportDirName;
inline bool blExportGames = false;
inline bool blExportSoftware = false;
inline bool blExportGadgets = false;
inline bool blExportTools = false;
inline bool blExportToys = false;
inline std::string mysqlsocket;
inline std::shared_ptr<vt::StoreConnection> deliciousSQLLiteDB;
inline std::shared_ptr<vt::MySqlConnection> deliciouslibraryDB;

// Opens a new connection on deliciousLibraryFile, keeps it in deliciousSQLLiteDB and tells
// whether it opened. No library file is an AbsentObjectError.
bool connectToDLDB();

// The key that the server gave the last row inserted on deliciouslibraryDB. The arguments are
// not used. No connection is an AbsentObjectError.
std::int64_t dbGetLastID(const std::string& column, const std::string& table);

// The MySQL connection, or an AbsentObjectError when there is none.
vt::MySqlConnection& mysql();

// Releases the text and object globals at exit: the MySQL connection first, so it closes while
// everything it might still need is there.
void ReleaseAll();

// Every global back to zero, as at process start (tests start each case from here).
void ResetAll();

}  // namespace modMain
