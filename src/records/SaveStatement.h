#pragma once

#include <string>

#include "records/MySqlConnection.h"

namespace vt {

// Runs one statement of a record's save and tells whether it succeeded. It failed when the
// connection's error message, with blanks at both ends removed, is not empty; the message then
// goes into errorMessage as the connection gives it, untrimmed. A message of blanks only counts
// as success, as it always has for the records.
bool runSaveStatement(MySqlConnection& connection, const std::string& statement,
                      std::string& errorMessage);

}  // namespace vt
