#pragma once

#include <QMainWindow>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/Errors.h"

namespace vt {
class Dialogs;
class RunGuard;
class TallyingDialogs;
}  // namespace vt

// The main window: every setting of an export, the toolbar with its three commands, the status
// line, progress bar and list, and the home of the export engine, whose operations are methods
// of this class (defined in src/export/). Code reaches each control by its object name at the
// moment of use.
class Window1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit Window1(std::shared_ptr<vt::Dialogs> dialogs, QWidget* parent = nullptr);
  ~Window1() override;

  // ---- run state of the export engine ----
  std::int32_t totalItems = 0;                      // titles handled in the current run
  std::string scriptsql;                            // the script statement last written
  std::optional<std::filesystem::path> exportfile;  // the script file chosen in the dialog
  std::unique_ptr<std::ostream> exportText;         // open on exportfile during a script run

  // The control of that name and kind; a missing control or one of another kind is an
  // AbsentObjectError.
  template <class Control>
  Control& control(const char* name) const {
    auto* found = findChild<Control*>(QString::fromUtf8(name));
    if (found == nullptr) {
      throw vt::AbsentObjectError(std::string("The main window has no control ") + name +
                                  " of the expected kind");
    }
    return *found;
  }

  vt::Dialogs& dialogs() const;

  // ---- outcome of Export to DB ----
  // True when the last Export to DB stored everything its settings ask for: it showed no
  // message, no save failed and no question was answered No. A command-line run ends with 1
  // otherwise.
  bool lastExportSucceeded() const { return lastExportSucceeded_; }
  // A save failed and the user was asked whether to go on: a failure whatever the answer.
  void noteFailedSave();

  // ---- one run at a time ----
  // True while Export to DB or Make Script runs (they let pending events run, so a click can
  // arrive in the middle of one).
  bool runInProgress() const { return runInProgress_; }
  // Closing the window during a run ends the run at the next row; the window then closes.
  bool closeRequestedDuringRun() const { return closeRequestedDuringRun_; }

  // ---- construction ----
  void Layout();
  void CreateControls();
  void _CreateControls0();

  // ---- control handlers ----
  bool efLibrary_MouseDown(int x, int y);
  void efLibrary_TextChange();
  void cbMovies_Action();
  void cbAlbums_Action();
  void cbBooks_Action();
  void cbLarge_Action();
  void cbGames_Action();
  void cbSoftware_Action();
  void cbGadgets_Action();
  void cbTools_Action();
  void cbToys_Action();
  void cbShelves_Action();
  void cbLoans_Action();
  void bbLibrary_Action();
  void bbExport_Action();
  bool efExport_MouseDown(int x, int y);
  void efExport_TextChange();
  void tbSave_Action();
  void tbExport_Action();
  void tbScript_Action();
  void efHost_TextChange();
  void efPort_TextChange();
  void efSocket_TextChange();
  void efUser_TextChange();
  void efPassword_TextChange();
  void efDBName_TextChange();
  void efTable_TextChange();
  void pbExport_Action();
  void pbScript_Action();
  void pbSavePrefs_Action();

  // ---- menu items of the window's menu bar (by name; another kind is an AbsentObjectError) ----
  QMenu& FileMenu() const;
  QAction& FileQuit() const;
  QAction& About() const;

  // ---- window events ----
  void Event_Open();
  void Event_Close();
  void Event_Activate();

  // ---- commands ----
  void DoSavePrefs();
  void DoExport();
  void DoMakeScript();

  // ---- export engine: direct export ----
  void LoadMedia(const std::string& mediaType);
  bool CheckDLConnected();
  void ShowProgress(std::int32_t current, std::int32_t total);
  void ResetProgess();

  // ---- export engine: connection and schema ----
  bool ConnectToDB();
  bool CreateDatabase();
  bool TableExists(const std::string& name);
  bool CreateTable(const std::string& name);
  bool UpgradeDB();
  bool CreateShelvesTable();
  bool CreateShelfTitlesTable();
  bool CreateLoansTable();
  bool CreateBorrowersTable();

  // ---- export engine: shelves, borrowers and loans ----
  void LoadShelves();
  void LoadLoans();

  // ---- export engine: script ----
  void CreateDBScript();
  void ScriptMedia(const std::string& mediaType);
  void ScriptShelves();
  void ScriptLoans();
  std::string GetHumanDate(const std::string& created);

 Q_SIGNALS:
  // Each status text as it is shown in gbStatus, so observers see every step of a run.
  void statusShown(const QString& text);

 protected:
  // A close during a run is held back until the run has ended (see closeRequestedDuringRun).
  void closeEvent(QCloseEvent* event) override;

  std::shared_ptr<vt::TallyingDialogs> dialogs_;

 private:
  friend class vt::RunGuard;
  void exportRun(vt::RunGuard& guard);

  bool lastExportSucceeded_ = true;
  bool runInProgress_ = false;
  bool closeRequestedDuringRun_ = false;
};
