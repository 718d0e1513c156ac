#pragma once

#include <QMenuBar>

// The program's one menu bar, shared by the application object and the main window. It holds
// the File menu ("FileMenu") with the About item ("About") and the Quit item ("FileQuit"). The
// application hides the File menu; About and Quit stay available in the application menu
// "Vellumtide", which stands in for the menu the original platform moves these two items into.
class MenuBar1 : public QMenuBar {
  Q_OBJECT

 public:
  // Builds the menus (Untitled0).
  explicit MenuBar1(QWidget* parent = nullptr);

  void Untitled0();

 private:
  // Quit closes the window that holds the menu bar, so that closing saves and quits as usual.
  void closeWindow();
};
