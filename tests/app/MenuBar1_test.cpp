#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>

#include "app/MenuBar1.h"
#include "support/EngineFixture.h"

namespace {

using vt::test::EngineFixture;

TEST(MenuBar1Test, HoldsTheFileMenuWithAboutAndQuit) {
  MenuBar1 bar;
  auto* fileMenu = bar.findChild<QMenu*>("FileMenu");
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_EQ(fileMenu->title(), "&File");
  EXPECT_TRUE(fileMenu->menuAction()->shortcut().isEmpty());

  auto* about = bar.findChild<QAction*>("About");
  auto* quit = bar.findChild<QAction*>("FileQuit");
  ASSERT_NE(about, nullptr);
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(fileMenu->actions(), (QList<QAction*>{about, quit}));

  EXPECT_EQ(about->text(), "About");
  EXPECT_EQ(about->menuRole(), QAction::AboutRole);
  EXPECT_TRUE(about->shortcut().isEmpty());
  EXPECT_TRUE(about->isEnabled());

  EXPECT_EQ(quit->text(), "Quit");
  EXPECT_EQ(quit->menuRole(), QAction::QuitRole);
  EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_TRUE(quit->isEnabled());
}

TEST(MenuBar1Test, TheApplicationMenuComesFirstWithAboutAndQuit) {
  MenuBar1 bar;
  const QList<QAction*> menus = bar.actions();
  ASSERT_EQ(menus.size(), 2);
  QMenu* applicationMenu = menus[0]->menu();
  ASSERT_NE(applicationMenu, nullptr);
  EXPECT_EQ(applicationMenu->title(), "Vellumtide");
  EXPECT_EQ(menus[1]->menu(), bar.findChild<QMenu*>("FileMenu"));
  EXPECT_EQ(applicationMenu->actions(), (QList<QAction*>{bar.findChild<QAction*>("About"),
                                                         bar.findChild<QAction*>("FileQuit")}));
}

class WindowMenuTest : public EngineFixture {};

TEST_F(WindowMenuTest, TheWindowFindsItsMenuItemsByName) {
  EXPECT_NE(qobject_cast<MenuBar1*>(window->menuWidget()), nullptr);
  EXPECT_EQ(window->FileMenu().objectName(), "FileMenu");
  EXPECT_EQ(window->FileQuit().objectName(), "FileQuit");
  EXPECT_EQ(window->About().objectName(), "About");

  // An item of another kind is an error.
  window->FileQuit().setMenuRole(QAction::NoRole);
  EXPECT_THROW(window->FileQuit(), vt::AbsentObjectError);
}

TEST_F(WindowMenuTest, QuitClosesTheWindowThatHoldsTheMenuBar) {
  window->show();
  QApplication::processEvents();
  ASSERT_TRUE(window->isVisible());
  window->FileQuit().trigger();
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
