#include "export/PhaseTransaction.h"

#include <utility>

#include "records/MySqlConnection.h"

namespace vt {

PhaseTransaction::PhaseTransaction(MySqlConnection& connection, std::string what)
    : connection_(connection), what_(std::move(what)) {}

PhaseTransaction::~PhaseTransaction() {
  if (committed_ || !connection_.isConnected()) {
    return;
  }
  try {
    connection_.Execute("ROLLBACK");
  } catch (...) {
    // A rollback that cannot even be sent leaves the server to drop the work with the session.
  }
}

void PhaseTransaction::commit() {
  if (!connection_.Commit()) {
    if (connection_.commitAnswerLost()) {
      throw PhaseNotStoredError("It is not known whether the " + what_ +
                                " were stored: " + connection_.errorMessage() +
                                ". Running the export again updates the rows it finds.");
    }
    throw PhaseNotStoredError("The " + what_ + " were not stored: " + connection_.errorMessage());
  }
  committed_ = true;
}

}  // namespace vt
