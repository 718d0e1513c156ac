#pragma once

namespace vt {

class Dialogs;

// The MySQL settings a run cannot do without: the script needs the database and table names,
// Export to DB also the host and the user name.
enum class RequiredSettings { DatabaseAndTable, AllMySqlOptions };

// The checks both runs make before anything else: the settings they require are set, the
// database and titles-table names hold no line break or other control character (only a
// hand-edited settings file holds one; it would split a script statement over two lines or reach
// the server as a name nobody meant), and the library file exists. The first that fails is shown
// in a message and gives false.
bool settingsUsable(Dialogs& dialogs, RequiredSettings required);

// Make Script's own check, after settingsUsable: the database and titles-table names must read
// alike in every client that may replay the script (script::nameReadsAlikeInEveryClient). A name
// that does not is shown, with its setting, in a message, and gives false. Export to DB hands
// names to the server directly and takes them all.
bool namesFitAScript(Dialogs& dialogs);

}  // namespace vt
