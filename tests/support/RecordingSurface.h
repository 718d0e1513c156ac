#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportSurface.h"
#include "platform/ScriptedDialogs.h"

namespace vt::test {

// The export engine's surface without a window: it records what the engine reports, answers
// from scripted dialogs, and can ask for the run to end as a window's closing would.
class RecordingSurface : public ExportSurface {
 public:
  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::vector<std::string> listRows;  // the list as it stands
  int listClears = 0;
  int pendingEventTurns = 0;
  std::shared_ptr<ScriptedDialogs> scripted = std::make_shared<ScriptedDialogs>();
  // Runs at each turn of pending events (the number of the turn, from 1): where a test acts as
  // the user would while a run lets the window take input.
  std::function<void(int turn)> whilePending;
  bool closeRequested = false;

  void setStatusCaption(const std::string& text) override { statuses.push_back(text); }
  void setProgressValue(std::int32_t percent) override { progress.push_back(percent); }
  void showReady() override {
    statuses.push_back("Status: Ready");
    progress.push_back(0);
  }
  void clearListRows() override {
    listRows.clear();
    ++listClears;
  }
  void addListRow(const std::string& text) override { listRows.push_back(text); }
  void processPendingEvents() override {
    ++pendingEventTurns;
    if (whilePending) {
      whilePending(pendingEventTurns);
    }
  }
  void beep() override {}
  Dialogs& dialogs() const override { return *scripted; }
  void noteFailedSave() override {}
  bool shelvesChecked() const override { return false; }
  bool loansChecked() const override { return false; }
  bool runInProgress() const override { return running; }
  bool closeRequestedDuringRun() const override { return closeRequested; }
  void runStarted() override { running = true; }
  void runEnded() override { running = false; }

 private:
  bool running = false;
};

}  // namespace vt::test
