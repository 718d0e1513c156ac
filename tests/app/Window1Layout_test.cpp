/*
 * Checks the main window's fixed look once the fixture has built it: its size and window buttons,
 * what the status group, progress bar and title list show at opening, how the text fields and push
 * buttons are set, and the three toolbar actions with their pictures and no tool tips. Other tests
 * check that building the window runs no change handler and that a new status caption asks for no
 * layout. A table of the window's forty controls drives two parameterized tests, one on class,
 * parent, place, caption, state and font, one on whether each label and check box caption fits.
 */
#include <gtest/gtest.h>

#include "EventWatch.h"
#include "QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "export/RunGuard.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"

namespace {

using vt::test::EngineFixture;

class Window1LayoutTest : public EngineFixture {
 protected:
  // Shown offscreen, so the window's layout has set its final size.
  void showWindow() {
    // processEvents lets the show and layout events queued by show() run before any size is read.
    window->show();
    QApplication::processEvents();
  }
};

TEST_F(Window1LayoutTest, IsAFixedWindowOfTheContentAreaPlusToolbarAndMenuBar) {
  showWindow();
  EXPECT_EQ(window->windowTitle(), "Vellumtide");
  // The content area keeps 638 by 462 pixels; everything else is added around it.
  EXPECT_EQ(window->centralWidget()->size(), QSize(638, 462));

  const auto* toolbar = window->findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_NE(window->menuWidget(), nullptr);
  // Window height is the content plus toolbar and menu bar; with, for example, a 30-pixel toolbar
  // and a 24-pixel menu bar it would be 462 + 30 + 24 = 516.
  EXPECT_EQ(window->size(), QSize(638, 462 + toolbar->height() + window->menuWidget()->height()));
  // Equal minimum and maximum sizes keep the user from resizing.
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0xEC, 0xEC, 0xEC));
}

TEST_F(Window1LayoutTest, OpensReadyWithAnEmptyListAndTheFixedFields) {
  showWindow();
  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Ready");
  EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);
  EXPECT_EQ(window->control<QProgressBar>("pBar").minimum(), 0);
  EXPECT_EQ(window->control<QProgressBar>("pBar").maximum(), 100);

  auto& list = window->control<QTreeWidget>("ListBox1");
  EXPECT_EQ(list.topLevelItemCount(), 0);
  EXPECT_EQ(list.columnCount(), 1);
  EXPECT_EQ(list.headerItem()->text(0), "Title");
  EXPECT_FALSE(list.header()->isHidden());
  EXPECT_FALSE(list.rootIsDecorated());
  EXPECT_EQ(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);

  auto& socket = window->control<QLineEdit>("efSocket");
  // The socket field only shows a fixed text and cannot be edited.
  EXPECT_EQ(socket.text(), "Not available");
  EXPECT_FALSE(socket.isEnabled());
  EXPECT_EQ(window->control<QLineEdit>("efPassword").echoMode(), QLineEdit::Password);
  for (const char* name : {"efHost", "efPort", "efUser", "efDBName", "efTable"}) {
    EXPECT_EQ(window->control<QLineEdit>(name).echoMode(), QLineEdit::Normal) << name;
  }

  for (const char* name : {"efLibrary", "efExport"}) {
    auto& area = window->control<QPlainTextEdit>(name);
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << name;
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << name;
    // Tab moves focus out of the area instead of inserting a tab into the path.
    EXPECT_TRUE(area.tabChangesFocus()) << name;
    EXPECT_FALSE(area.isReadOnly()) << name;
  }
  for (const char* name : {"bbLibrary", "bbExport"}) {
    auto& button = window->control<QPushButton>(name);
    // The small buttons take no focus, so tabbing skips them.
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus) << name;
    EXPECT_TRUE(button.icon().isNull()) << name;
  }
}

// A run sets the status caption on every row and lets pending events run after each; on the
// shown window no caption may cost a layout of the window.
TEST_F(Window1LayoutTest, ANewStatusCaptionAsksTheShownWindowForNoLayout) {
  showWindow();
  int layoutRequests = 0;
  // EventWatch calls the lambda for each LayoutRequest event the content area receives.
  vt::test::EventWatch watch(*window->centralWidget(), QEvent::LayoutRequest,
                             [&layoutRequests] { ++layoutRequests; });
  // 48 captions, rows 2 to 49, each a different text, as a run would set them.
  for (int row = 2; row < 50; ++row) {
    window->setStatusCaption("Status: Processing Movie... " + std::to_string(row));
    // Letting pending events run after each caption delivers any layout request it queued, so the
    // count sees it.
    window->processPendingEvents();
  }
  EXPECT_EQ(layoutRequests, 0);
  // The last row, 49, set the caption the group box shows.
  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Processing Movie... 49");
}

TEST_F(Window1LayoutTest, TheHiddenPushButtonsAreNeverSeen) {
  showWindow();
  for (const char* name : {"pbExport", "pbScript", "pbSavePrefs"}) {
    auto& button = window->control<QPushButton>(name);
    // Hidden and disabled, so neither mouse nor keyboard reaches them.
    EXPECT_FALSE(button.isVisible()) << name;
    EXPECT_FALSE(button.isEnabled()) << name;
    // Even if shown they would lie below the content area's bottom edge; in the table they sit at
    // y 548, below its height of 462.
    EXPECT_GE(button.y(), window->centralWidget()->height()) << name << " lies below the bottom";
    // Not the default button, so Enter in a field does not press one.
    EXPECT_FALSE(button.isDefault()) << name;
  }
}

TEST_F(Window1LayoutTest, TheToolbarHoldsTheThreeCommandsWithTheirPictures) {
  const auto* toolbar = window->findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_FALSE(toolbar->isMovable());
  EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

  struct Item {
    const char* name;
    const char* caption;
  };
  const std::vector<Item> expected = {
      {"tbSave", "Save Settings"}, {"tbExport", "Export to DB"}, {"tbScript", "Make Script"}};
  const QList<QAction*> actions = toolbar->actions();
  // Exactly three actions, checked in this order against the list.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const QAction* action = actions[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->objectName(), expected[i].name);
    EXPECT_EQ(action->text(), expected[i].caption);
    EXPECT_TRUE(action->isEnabled()) << expected[i].name;
    // The test programs sit beside the build's Resources folder, as the program does.
    EXPECT_FALSE(action->icon().isNull()) << expected[i].name;
  }
}

// Hovering a toolbar item asks its button for a tool tip; none may appear, also after a run
// has disabled and enabled the commands again (which updates the buttons from their actions).
TEST_F(Window1LayoutTest, HoveringAToolbarItemShowsNoTip) {
  showWindow();
  auto* toolbar = window->findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  auto hoverEach = [&](const char* when) {
    for (QAction* action : toolbar->actions()) {
      QWidget* button = toolbar->widgetForAction(action);
      ASSERT_NE(button, nullptr) << action->objectName().toStdString();
      // The tip from the previous button is hidden first, so it cannot count against this one.
      QToolTip::hideText();
      const QPoint at = button->rect().center();
      // A ToolTip help event at the button's centre is what Qt sends when the pointer rests on a
      // widget.
      QHelpEvent hover(QEvent::ToolTip, at, button->mapToGlobal(at));
      QApplication::sendEvent(button, &hover);
      EXPECT_FALSE(QToolTip::isVisible()) << action->objectName().toStdString() << " " << when
                                          << ": " << QToolTip::text().toStdString();
      // The text must be empty as well, which also catches a tip that was set but is not visible.
      EXPECT_TRUE(QToolTip::text().isEmpty()) << action->objectName().toStdString() << " " << when;
    }
  };

  hoverEach("after opening");
  { vt::RunGuard run(*window); }
  // The block above made a guard and dropped it at once, which the test takes as a run that
  // disables and enables the commands.
  hoverEach("after a run");
  QToolTip::hideText();
}

TEST_F(Window1LayoutTest, CreatingTheWindowRunsNoHandler) {
  // The fixture's window is destroyed first, so the new one is built after the globals below are
  // set.
  window.reset();
  modMain::mysqlHostName = "db.example.org";
  modMain::mysqlPort = 3307;
  modMain::mysqlUser = "librarian";
  modMain::blExportBooks = true;
  modMain::blExportLoans = true;
  // Fresh dialogs, so shown holds only what building the new window asked for.
  dialogs = std::make_shared<vt::ScriptedDialogs>();

  // Nothing else happens between construction and the checks, so any written global or dialog
  // comes from building the window.
  window = std::make_unique<Window1>(dialogs);

  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_EQ(modMain::mysqlHostName, "db.example.org");
  EXPECT_EQ(modMain::mysqlPort, 3307);
  EXPECT_EQ(modMain::mysqlUser, "librarian");
  // cbBooks starts unchecked, yet the flag stays true: setting the boxes up wrote nothing.
  EXPECT_TRUE(modMain::blExportBooks) << "the unchecked box wrote nothing";
  EXPECT_TRUE(modMain::blExportLoans);
  // The field shows "Not available", and that text must not reach mysqlsocket.
  EXPECT_EQ(modMain::mysqlsocket, "") << "the socket field's text was not written";
  EXPECT_TRUE(window->control<QPlainTextEdit>("efLibrary").toolTip().isEmpty());
  EXPECT_TRUE(window->control<QPlainTextEdit>("efExport").toolTip().isEmpty());
}

// ---- the controls: kind, parent, place, caption and state ----

struct ControlCase {
  const char* name;
  const char* kind;              // the Qt class
  const char* parent;            // the window's content area or a group box
  int left, top, width, height;  // in the content area, also inside a group box
  const char* caption;
  // Defaults let most rows leave out enabled and visible; only efSocket and the three hidden push
  // buttons set them.
  bool enabled = true;
  bool visible = true;
};

void PrintTo(const ControlCase& c, std::ostream* out) {
  *out << c.name;
}

// The object name of the window's content area, used as the parent of the top-level controls.
constexpr const char* kWindow = "centralWidget";

// One row per control; each row names its parent, and every position is given relative to the
// content area.
const ControlCase kControls[] = {
    {"GroupBox2", "QGroupBox", kWindow, 20, 215, 598, 161, "Delicious Library Export Options"},
    {"efLibrary", "QPlainTextEdit", "GroupBox2", 160, 242, 415, 20,
     "Delicious Library Database Location"},
    {"cbMovies", "QCheckBox", "GroupBox2", 160, 268, 72, 20, "Movies"},
    {"cbAlbums", "QCheckBox", "GroupBox2", 244, 268, 72, 20, "Albums"},
    {"cbBooks", "QCheckBox", "GroupBox2", 328, 268, 72, 20, "Books"},
    {"cbLarge", "QCheckBox", "GroupBox2", 160, 316, 72, 20, "Images"},
    {"StaticText6", "QLabel", "GroupBox2", 34, 242, 114, 20, "Library DB Location"},
    {"StaticText7", "QLabel", "GroupBox2", 34, 268, 114, 20, "Export Media Types"},
    {"cbGames", "QCheckBox", "GroupBox2", 412, 268, 89, 20, "VideoGames"},
    {"StaticText11", "QLabel", "GroupBox2", 34, 316, 114, 20, "Export Others"},
    {"cbSoftware", "QCheckBox", "GroupBox2", 160, 292, 72, 20, "Software"},
    {"cbGadgets", "QCheckBox", "GroupBox2", 244, 292, 72, 20, "Gadgets"},
    {"cbTools", "QCheckBox", "GroupBox2", 328, 292, 72, 20, "Tools"},
    {"cbToys", "QCheckBox", "GroupBox2", 412, 292, 72, 20, "Toys"},
    {"cbShelves", "QCheckBox", "GroupBox2", 244, 316, 72, 20, "Shelves"},
    {"cbLoans", "QCheckBox", "GroupBox2", 328, 316, 123, 20, "Friends and Loans"},
    {"bbLibrary", "QPushButton", "GroupBox2", 587, 242, 20, 20, ""},
    {"bbExport", "QPushButton", "GroupBox2", 587, 342, 20, 20, ""},
    {"efExport", "QPlainTextEdit", "GroupBox2", 160, 342, 415, 20, "Image Destination Folder"},
    {"gbStatus", "QGroupBox", kWindow, 20, 388, 598, 54, "Status: Ready"},
    {"pBar", "QProgressBar", "gbStatus", 34, 411, 573, 20, ""},
    {"GroupBox1", "QGroupBox", kWindow, 334, 14, 284, 208, "MySQL Options"},
    {"StaticText1", "QLabel", "GroupBox1", 348, 40, 68, 20, "Host Name"},
    {"efHost", "QLineEdit", "GroupBox1", 443, 40, 164, 20, ""},
    {"efPort", "QLineEdit", "GroupBox1", 443, 66, 67, 20, ""},
    {"StaticText2", "QLabel", "GroupBox1", 348, 66, 68, 20, "Port"},
    {"efSocket", "QLineEdit", "GroupBox1", 443, 92, 164, 20, "Not available", false},
    {"StaticText12", "QLabel", "GroupBox1", 348, 92, 91, 20, "Socket (Optional)"},
    {"StaticText4", "QLabel", "GroupBox1", 348, 118, 51, 16, "User"},
    {"efUser", "QLineEdit", "GroupBox1", 443, 118, 164, 20, ""},
    {"efPassword", "QLineEdit", "GroupBox1", 443, 144, 164, 20, ""},
    {"StaticText5", "QLabel", "GroupBox1", 348, 144, 67, 16, "Password"},
    {"efDBName", "QLineEdit", "GroupBox1", 443, 170, 164, 20, ""},
    {"efTable", "QLineEdit", "GroupBox1", 443, 196, 164, 20, ""},
    {"StaticText3", "QLabel", "GroupBox1", 348, 170, 68, 16, "Database"},
    {"StaticText10", "QLabel", "GroupBox1", 348, 196, 68, 16, "Table Name"},
    {"pbExport", "QPushButton", kWindow, 308, 548, 98, 20, "Export to DB", false, false},
    {"ListBox1", "QTreeWidget", kWindow, 20, 14, 296, 193, ""},
    {"pbScript", "QPushButton", kWindow, 412, 548, 98, 20, "Make Script", false, false},
    {"pbSavePrefs", "QPushButton", kWindow, 520, 548, 98, 20, "Save Settings", false, false},
};

// QAbstractButton covers both check boxes and push buttons; any other kind, such as the progress
// bar or the title list, gives an empty caption.
QString captionOf(const QWidget& control) {
  if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
    return box->title();
  }
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    return label->text();
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
    return button->text();
  }
  if (const auto* field = qobject_cast<const QLineEdit*>(&control)) {
    return field->text();
  }
  if (const auto* area = qobject_cast<const QPlainTextEdit*>(&control)) {
    return area->toPlainText();
  }
  return {};
}

class Window1ControlTest : public EngineFixture, public testing::WithParamInterface<ControlCase> {};

TEST_P(Window1ControlTest, HasItsKindParentPlaceCaptionAndState) {
  const ControlCase& expected = GetParam();
  // Shown, so isVisible and the final positions can be checked.
  window->show();
  QApplication::processEvents();

  const auto* control = window->findChild<QWidget*>(expected.name);
  ASSERT_NE(control, nullptr);
  // The exact class name is compared, so a subclass of the expected kind would fail.
  EXPECT_STREQ(control->metaObject()->className(), expected.kind);
  ASSERT_NE(control->parentWidget(), nullptr);
  EXPECT_EQ(control->parentWidget()->objectName(), expected.parent);

  // Maps the control's origin into the content area; efHost, for example, at 109, 26 inside
  // GroupBox1 at 334, 14, lands at 443, 40.
  const QPoint inContent = control->mapTo(window->centralWidget(), QPoint(0, 0));
  EXPECT_EQ(inContent, QPoint(expected.left, expected.top));
  EXPECT_EQ(control->size(), QSize(expected.width, expected.height));

  EXPECT_EQ(captionOf(*control), expected.caption);
  EXPECT_EQ(control->isEnabled(), expected.enabled);
  EXPECT_EQ(control->isVisible(), expected.visible);
  EXPECT_TRUE(control->toolTip().isEmpty());
  // pixelSize is -1 for a font sized in points, so this also requires the size to be set in
  // pixels.
  EXPECT_EQ(control->font().pixelSize(), 11);
  EXPECT_FALSE(control->font().bold());
  EXPECT_FALSE(control->font().italic());
  EXPECT_FALSE(control->font().underline());

  if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
    EXPECT_FALSE(box->isChecked());
  }
}

// Every caption fits its control in the window's 11-pixel font.
TEST_P(Window1ControlTest, CaptionFitsItsControl) {
  const ControlCase& expected = GetParam();
  const auto* control = window->findChild<QWidget*>(expected.name);
  ASSERT_NE(control, nullptr);
  const QFontMetrics metrics(control->font());
  // The caption's width in pixels in the control's own font.
  const int needed = metrics.horizontalAdvance(expected.caption);
  // Only labels and check boxes are measured; other kinds pass without a check.
  if (qobject_cast<const QLabel*>(control) != nullptr) {
    EXPECT_LE(needed, control->width());
  } else if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
    // A check box also needs room for its indicator and the gap before its text, as the style
    // reports them; "Friends and Loans" must fit with both into cbLoans' 123 pixels.
    const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                          box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    EXPECT_LE(needed + indicator, control->width());
  }
}

// Each case is named after its control's object name.
INSTANTIATE_TEST_SUITE_P(AllControls, Window1ControlTest, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlCase>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

}  // namespace
