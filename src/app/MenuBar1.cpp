/*
 * Builds the File menu with its About and Quit items, then puts an application menu ahead of it
 * that holds the same two actions, so each item works from either menu. Quit runs closeWindow
 * inside vt::guarded, so closing the holding window goes through the usual close path.
 */
#include "app/MenuBar1.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "app/UnhandledError.h"
#include "platform/Errors.h"

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent) {
  Untitled0();
}

void MenuBar1::Untitled0() {
  auto* fileMenu = new QMenu("&File", this);
  fileMenu->setObjectName("FileMenu");
  addMenu(fileMenu);

  auto* about = new QAction("About", this);
  about->setObjectName("About");
  about->setMenuRole(QAction::AboutRole);
  // The lookup by object name finds the menu only because it was named "FileMenu" above.
  vt::require(findChild<QMenu*>("FileMenu"), "The menu bar has no File menu")->addAction(about);

  auto* quit = new QAction("Quit", this);
  quit->setObjectName("FileQuit");
  quit->setMenuRole(QAction::QuitRole);
  // The platform's quit shortcut; Ctrl+Q where the platform names none (as without a display).
  QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
  if (quitKeys.isEmpty()) {
    quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
  }
  quit->setShortcuts(quitKeys);
  vt::require(findChild<QMenu*>("FileMenu"), "The menu bar has no File menu")->addAction(quit);
  connect(quit, &QAction::triggered, this, [this] { vt::guarded([this] { closeWindow(); }); });

  // The application menu comes first, where the original platform shows it.
  auto* applicationMenu = new QMenu("Vellumtide", this);
  applicationMenu->setObjectName("ApplicationMenu");
  insertMenu(fileMenu->menuAction(), applicationMenu);
  // The same QAction objects go into both menus, so each keeps a single triggered connection.
  applicationMenu->addAction(about);
  applicationMenu->addAction(quit);
}

void MenuBar1::closeWindow() {
  QWidget* holder = window();
  // window() returns the menu bar itself when it has no parent window; then there is nothing to
  // close.
  if (holder != this) {
    holder->close();
  }
}
