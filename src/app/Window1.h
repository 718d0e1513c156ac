#pragma once

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportSurface.h"
#include "platform/Errors.h"

class QGroupBox;
class QProgressBar;
class QTreeWidget;

namespace vt {
class Dialogs;
class TallyingDialogs;
}  // namespace vt

// The main window: every setting of an export, the toolbar with its three commands, the status
// line, progress bar and list. It is the surface the export engine (src/export) runs on and
// reports to; the engine's operations are also operations of this class by name, each handing
// the work to the engine. Code reaches each control by its object name at the moment of use.
class Window1 : public QMainWindow, public vt::ExportSurface {
  Q_OBJECT

 public:
  // The status line's caption when the window opens.
  static constexpr const char* kReadyCaption = "Status: Ready";
  // The status line's caption after a Save Settings that did not write the file.
  static constexpr const char* kNotSavedCaption = "Status: Preferences not saved.";

  explicit Window1(std::shared_ptr<vt::Dialogs> dialogs, QWidget* parent = nullptr);
  ~Window1() override;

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

  // ---- the export engine's surface ----
  void setStatusCaption(const std::string& text) override;  // the caption of gbStatus
  void setProgressValue(std::int32_t percent) override;     // pBar
  void showReady() override;                                // the layout's caption, bar at 0
  void clearListRows() override;                            // ListBox1
  void addListRow(const std::string& text) override;
  void processPendingEvents() override;
  void beep() override;
  vt::Dialogs& dialogs() const override;
  void noteFailedSave() override;
  bool shelvesChecked() const override;  // cbShelves
  bool loansChecked() const override;    // cbLoans
  // True while Export to DB or Make Script runs (they let pending events run, so a click can
  // arrive in the middle of one); the commands that start a run and every settings control are
  // disabled meanwhile.
  bool runInProgress() const override { return runInProgress_; }
  // Closing the window during a run ends the run at the next row; the window then closes.
  bool closeRequestedDuringRun() const override { return closeRequestedDuringRun_; }
  void runStarted() override;
  void runEnded() override;

  // ---- outcome of Export to DB ----
  // True when the last Export to DB stored everything its settings ask for: it showed no
  // message, no save failed and no question was answered No. A command-line run ends with 1
  // otherwise.
  bool lastExportSucceeded() const { return lastExportSucceeded_; }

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

  // ---- export engine (each hands the work to the engine) ----
  // direct export
  void LoadMedia(const std::string& mediaType);
  bool CheckDLConnected();
  void ShowProgress(std::int32_t current, std::int32_t total);
  void ResetProgess();  // spelt so, one "s" short, as everywhere in the engine

  // connection and schema
  bool ConnectToDB();
  bool CreateDatabase();
  bool TableExists(const std::string& name);
  bool CreateTable(const std::string& name);
  bool UpgradeDB();
  bool CreateShelvesTable();
  bool CreateShelfTitlesTable();
  bool CreateLoansTable();
  bool CreateBorrowersTable();

  // shelves, borrowers and loans
  void LoadShelves();
  void LoadLoans();

  // script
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
  // The controls a run updates on every row, found by name at their first use and again
  // whenever one has gone.
  mutable QPointer<QGroupBox> statusBox_;
  mutable QPointer<QProgressBar> progressBar_;
  mutable QPointer<QTreeWidget> list_;

  // The settings controls a run disabled, enabled again when it ends.
  std::vector<QPointer<QWidget>> heldSettingsControls_;

  bool lastExportSucceeded_ = true;
  bool runInProgress_ = false;
  bool closeRequestedDuringRun_ = false;
};
