// The export engine's operations as operations of the main window: each hands the work to the
// engine running on this window.
#include "app/Window1.h"
#include "export/ConnectionStep.h"
#include "export/DirectExport.h"
#include "export/PhaseLoop.h"
#include "export/ScriptExport.h"
#include "platform/TallyingDialogs.h"

void Window1::DoExport() {
  // The run counts as successful only if the dialogs' failure tally is the same before and after.
  // For example, 3 before and 3 after is a success, while 3 before and 4 after is a failure.
  const int failuresBefore = dialogs_->failures();
  lastExportSucceeded_ = false;  // stays so when an error leaves the run
  vt::DirectExport(*this).DoExport();
  lastExportSucceeded_ = dialogs_->failures() == failuresBefore;
}

// Unlike DoExport, a script run leaves lastExportSucceeded_ as it was.
void Window1::DoMakeScript() {
  vt::ScriptExport(*this).DoMakeScript();
}

// Each call builds a new DirectExport on this window, and Window1 keeps nothing from the engine
// between calls.
void Window1::LoadMedia(const std::string& mediaType) {
  vt::DirectExport(*this).LoadMedia(mediaType);
}

void Window1::LoadShelves() {
  vt::DirectExport(*this).LoadShelves();
}

void Window1::LoadLoans() {
  vt::DirectExport(*this).LoadLoans();
}

// The engine's free function needs no window and is called directly.
bool Window1::CheckDLConnected() {
  return vt::CheckDLConnected();
}

// Passes current and total to the engine, which reports progress through this window's surface.
void Window1::ShowProgress(std::int32_t current, std::int32_t total) {
  vt::ShowProgress(*this, current, total);
}

void Window1::ResetProgess() {
  vt::ResetProgess(*this);
}

// Each connection and schema step gets its own ConnectionStep on this window, and the bool is the
// engine's result, unchanged.
bool Window1::ConnectToDB() {
  return vt::ConnectionStep(*this).ConnectToDB();
}

bool Window1::CreateDatabase() {
  return vt::ConnectionStep(*this).CreateDatabase();
}

bool Window1::TableExists(const std::string& name) {
  return vt::ConnectionStep(*this).TableExists(name);
}

bool Window1::CreateTable(const std::string& name) {
  return vt::ConnectionStep(*this).CreateTable(name);
}

bool Window1::UpgradeDB() {
  return vt::ConnectionStep(*this).UpgradeDB();
}

bool Window1::CreateShelvesTable() {
  return vt::ConnectionStep(*this).CreateShelvesTable();
}

bool Window1::CreateShelfTitlesTable() {
  return vt::ConnectionStep(*this).CreateShelfTitlesTable();
}

bool Window1::CreateLoansTable() {
  return vt::ConnectionStep(*this).CreateLoansTable();
}

bool Window1::CreateBorrowersTable() {
  return vt::ConnectionStep(*this).CreateBorrowersTable();
}

void Window1::CreateDBScript() {
  vt::ScriptExport(*this).CreateDBScript();
}

void Window1::ScriptMedia(const std::string& mediaType) {
  vt::ScriptExport(*this).ScriptMedia(mediaType);
}

void Window1::ScriptShelves() {
  vt::ScriptExport(*this).ScriptShelves();
}

void Window1::ScriptLoans() {
  vt::ScriptExport(*this).ScriptLoans();
}

// This is a static engine helper, so no engine object is built for it.
std::string Window1::GetHumanDate(const std::string& created) {
  return vt::ScriptExport::GetHumanDate(created);
}
