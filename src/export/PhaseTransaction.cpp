/*
 * Wraps one phase's MySQL work in a transaction. The constructor turns on the connection's
 * transaction watch, and commit marks success and turns the watch off. Otherwise the destructor
 * sends ROLLBACK and swallows any error.
 */
#include "export/PhaseTransaction.h"

#include <utility>

#include "records/MySqlConnection.h"

namespace vt {

PhaseTransaction::PhaseTransaction(MySqlConnection& connection, std::string what)
    : connection_(connection), what_(std::move(what)) {
  connection_.watchTransaction(true);
}

PhaseTransaction::~PhaseTransaction() {
  connection_.watchTransaction(false);
  // A committed phase needs no rollback, and a dropped connection cannot take one.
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
    // When the answer to COMMIT was lost, the outcome is unknown, so this message differs from a
    // plain failure.
    if (connection_.commitAnswerLost()) {
      throw PhaseNotStoredError("It is not known whether the " + what_ +
                                " were stored: " + connection_.errorMessage() +
                                ". Running the export again updates the rows it finds.");
    }
    throw notStored(connection_.errorMessage());
  }
  committed_ = true;
  connection_.watchTransaction(false);
}

PhaseNotStoredError PhaseTransaction::notStored(const std::string& reason) const {
  return PhaseNotStoredError("The " + what_ + " were not stored: " + reason);
}

}  // namespace vt
