#pragma once

#include <string>

class Window1;

// What the export engine does with its window: the status line, the progress bar's neighbours
// (the list and the check boxes), pending events, and the one-run-at-a-time guard.
namespace vt {

// Sets the caption of gbStatus.
void setStatus(Window1& window, const std::string& text);
// Lets the event loop handle what is waiting, so the window repaints during a run.
void processPendingEvents();
void clearList(Window1& window);
void addListRow(Window1& window, const std::string& text);
bool isChecked(Window1& window, const char* checkBoxName);

// Marks a run in progress for its lifetime: the toolbar commands that start a run are disabled,
// and a close asked for during the run is carried out once the run has ended. Only one run may
// hold a guard at a time; check canStart first.
class RunGuard {
 public:
  explicit RunGuard(Window1& window);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  static bool canStart(const Window1& window);
  // True when the run should end at this row: the window was closed during it.
  bool stopRequested() const;

 private:
  void enableCommands(bool enabled);

  Window1& window_;
};

}  // namespace vt
