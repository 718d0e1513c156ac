#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include "app/App.h"
#include "app/ListBox.h"
#include "app/MenuBar1.h"
#include "app/MouseDownFilter.h"
#include "app/NoToolTipFilter.h"
#include "app/PaintPace.h"
#include "app/Pictures.h"
#include "app/UnhandledError.h"
#include "app/Window1.h"

namespace {

// The layout's points are the original platform's points at 72 per inch: one point is one
// pixel here, for positions, sizes and the font alike.
constexpr int kContentWidth = 638;
constexpr int kContentHeight = 462;
constexpr int kFontPixels = 11;
constexpr QSize kToolbarPictureSize(32, 32);

// Positions are content-area coordinates (the central widget's); a control inside a group box
// is placed relative to that box.
void place(QWidget* control, QWidget* parent, int left, int top, int width, int height) {
  QPoint origin(0, 0);
  for (QWidget* w = parent; w != nullptr && w->objectName() != "centralWidget";
       w = w->parentWidget()) {
    origin += w->pos();
  }
  control->setGeometry(left - origin.x(), top - origin.y(), width, height);
}

// A control of the window: its name, the system font at 11 points (plain), and its place.
template <class Control>
Control* makeControl(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* control = new Control(parent);
  control->setObjectName(name);
  QFont font = QApplication::font();
  font.setPixelSize(kFontPixels);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  control->setFont(font);
  place(control, parent, left, top, width, height);
  return control;
}

// Every handler runs guarded, so an error goes to the unhandled-error path and never into Qt.
template <class Sender, class Signal>
void connectHandler(Sender* sender, Signal signal, Window1* window, void (Window1::*handler)()) {
  QObject::connect(sender, signal, window,
                   [window, handler] { vt::guarded([&] { (window->*handler)(); }); });
}

void connectMouseDown(QPlainTextEdit* area, Window1* window,
                      bool (Window1::*handler)(int x, int y)) {
  new vt::MouseDownFilter(area, area->viewport(),
                          [window, handler](int x, int y) { return (window->*handler)(x, y); });
}

// The system font can be wider than the original platform's; a caption that would be clipped
// by its control gets its letters set closer, by at most one pixel each, until it fits.
void fitCaption(QWidget* control, const QString& caption, int availableWidth) {
  QFont font = control->font();
  for (int tenths = 0; tenths <= 10; ++tenths) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, -tenths / 10.0);
    if (QFontMetrics(font).horizontalAdvance(caption) <= availableWidth) {
      break;
    }
  }
  if (font.letterSpacing() != 0) {
    control->setFont(font);
  }
}

QGroupBox* groupBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                    const char* caption) {
  auto* box = makeControl<QGroupBox>(parent, name, left, top, width, height);
  box->setTitle(caption);
  return box;
}

QLabel* label(QWidget* parent, const char* name, int left, int top, int width, int height,
              const char* caption) {
  auto* text = makeControl<QLabel>(parent, name, left, top, width, height);
  text->setTextFormat(Qt::PlainText);
  text->setText(caption);
  text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fitCaption(text, caption, width);
  QPalette black = text->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  text->setPalette(black);
  return text;
}

QCheckBox* checkBox(QWidget* parent, const char* name, int left, int top, int width,
                    const char* caption, Window1* window, void (Window1::*handler)()) {
  auto* box = makeControl<QCheckBox>(parent, name, left, top, width, 20);
  box->setText(caption);
  box->setChecked(false);
  const QStyle* style = box->style();
  fitCaption(box, caption,
             width - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box));
  // The check box's action: a click, and also a change made by code.
  connectHandler(box, &QCheckBox::toggled, window, handler);
  return box;
}

// A text area one line high: multi-line and plain, without scroll bars; Tab moves the focus.
QPlainTextEdit* oneLineTextArea(QWidget* parent, const char* name, int left, int top,
                                const char* text) {
  auto* area = makeControl<QPlainTextEdit>(parent, name, left, top, 415, 20);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  area->setTabChangesFocus(true);
  area->document()->setDocumentMargin(2);
  area->setPlainText(text);
  return area;
}

QLineEdit* textField(QWidget* parent, const char* name, int left, int top, int width,
                     Window1* window, void (Window1::*handler)()) {
  auto* field = makeControl<QLineEdit>(parent, name, left, top, width, 20);
  field->setFrame(true);
  field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connectHandler(field, &QLineEdit::textChanged, window, handler);
  return field;
}

// A square button without caption or icon that does not take the keyboard focus.
QPushButton* bevelButton(QWidget* parent, const char* name, int left, int top, Window1* window,
                         void (Window1::*handler)()) {
  auto* button = makeControl<QPushButton>(parent, name, left, top, 20, 20);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoDefault(false);
  connectHandler(button, &QPushButton::clicked, window, handler);
  return button;
}

// The three push buttons that duplicate the toolbar: disabled, hidden and below the bottom edge.
QPushButton* hiddenPushButton(QWidget* parent, const char* name, int left, const char* caption,
                              Window1* window, void (Window1::*handler)()) {
  auto* button = makeControl<QPushButton>(parent, name, left, 548, 98, 20);
  button->setText(caption);
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setEnabled(false);
  button->setVisible(false);
  connectHandler(button, &QPushButton::clicked, window, handler);
  return button;
}

QAction* toolbarItem(QToolBar* toolbar, const char* name, const char* caption,
                     const QPixmap& picture, Window1* window, void (Window1::*handler)()) {
  auto* item = new QAction(caption, toolbar);
  item->setObjectName(name);
  if (!picture.isNull()) {
    item->setIcon(QIcon(picture));
  }
  item->setEnabled(true);
  toolbar->addAction(item);
  // An empty help tag: hovering the item shows nothing.
  new vt::NoToolTipFilter(toolbar->widgetForAction(item));
  connectHandler(item, &QAction::triggered, window, handler);
  return item;
}

// The shared menu bar of the running application; a window made without the application (the
// engine's tests make such windows) gets a menu bar of its own.
QMenuBar* sharedMenuBar() {
  if (qobject_cast<App*>(QCoreApplication::instance()) != nullptr) {
    return &App::instance().menuBar1();
  }
  return new MenuBar1();
}

}  // namespace

void Window1::Layout() {
  setMenuBar(sharedMenuBar());

  setWindowTitle("Vellumtide");
  // A document window with close and minimise buttons; no maximise button, not resizable.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
  setPalette(background);
  setAutoFillBackground(true);

  auto* content = new QWidget(this);
  content->setObjectName("centralWidget");
  content->setFixedSize(kContentWidth, kContentHeight);
  setCentralWidget(content);

  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("toolbar");
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar->setIconSize(kToolbarPictureSize);
  addToolBar(Qt::TopToolBarArea, toolbar);
  // The toolbar cannot be hidden through a context menu.
  setContextMenuPolicy(Qt::NoContextMenu);

  // The window is exactly the content area plus the toolbar and the menu bar.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // A run changes the window on every row; the screen shows it at its own pace.
  new vt::PaintPace(*this);
}

void Window1::_CreateControls0() {
  QWidget* content = centralWidget();
  auto* toolbar = findChild<QToolBar*>("toolbar");
  Window1* w = this;

  auto* groupBox2 =
      groupBox(content, "GroupBox2", 20, 215, 598, 161, "Delicious Library Export Options");

  auto* efLibrary =
      oneLineTextArea(groupBox2, "efLibrary", 160, 242, "Delicious Library Database Location");
  connectMouseDown(efLibrary, w, &Window1::efLibrary_MouseDown);
  connectHandler(efLibrary, &QPlainTextEdit::textChanged, w, &Window1::efLibrary_TextChange);

  checkBox(groupBox2, "cbMovies", 160, 268, 72, "Movies", w, &Window1::cbMovies_Action);
  checkBox(groupBox2, "cbAlbums", 244, 268, 72, "Albums", w, &Window1::cbAlbums_Action);
  checkBox(groupBox2, "cbBooks", 328, 268, 72, "Books", w, &Window1::cbBooks_Action);
  checkBox(groupBox2, "cbLarge", 160, 316, 72, "Images", w, &Window1::cbLarge_Action);
  label(groupBox2, "StaticText6", 34, 242, 114, 20, "Library DB Location");
  label(groupBox2, "StaticText7", 34, 268, 114, 20, "Export Media Types");
  checkBox(groupBox2, "cbGames", 412, 268, 89, "VideoGames", w, &Window1::cbGames_Action);
  label(groupBox2, "StaticText11", 34, 316, 114, 20, "Export Others");
  checkBox(groupBox2, "cbSoftware", 160, 292, 72, "Software", w, &Window1::cbSoftware_Action);
  checkBox(groupBox2, "cbGadgets", 244, 292, 72, "Gadgets", w, &Window1::cbGadgets_Action);
  checkBox(groupBox2, "cbTools", 328, 292, 72, "Tools", w, &Window1::cbTools_Action);
  checkBox(groupBox2, "cbToys", 412, 292, 72, "Toys", w, &Window1::cbToys_Action);
  checkBox(groupBox2, "cbShelves", 244, 316, 72, "Shelves", w, &Window1::cbShelves_Action);
  checkBox(groupBox2, "cbLoans", 328, 316, 123, "Friends and Loans", w, &Window1::cbLoans_Action);
  bevelButton(groupBox2, "bbLibrary", 587, 242, w, &Window1::bbLibrary_Action);
  bevelButton(groupBox2, "bbExport", 587, 342, w, &Window1::bbExport_Action);

  auto* efExport = oneLineTextArea(groupBox2, "efExport", 160, 342, "Image Destination Folder");
  connectMouseDown(efExport, w, &Window1::efExport_MouseDown);
  connectHandler(efExport, &QPlainTextEdit::textChanged, w, &Window1::efExport_TextChange);

  auto* gbStatus = groupBox(content, "gbStatus", 20, 388, 598, 54, kReadyCaption);
  // A run sets this caption on every row; at a fixed size a new caption asks the shown window
  // for no new layout.
  gbStatus->setFixedSize(gbStatus->size());
  auto* pBar = makeControl<QProgressBar>(gbStatus, "pBar", 34, 411, 573, 20);
  pBar->setRange(0, 100);
  pBar->setValue(0);
  pBar->setTextVisible(false);

  toolbarItem(toolbar, "tbSave", "Save Settings", vt::pictures::prefsn(), w,
              &Window1::tbSave_Action);
  toolbarItem(toolbar, "tbExport", "Export to DB", vt::pictures::execute(), w,
              &Window1::tbExport_Action);
  toolbarItem(toolbar, "tbScript", "Make Script", vt::pictures::export_(), w,
              &Window1::tbScript_Action);

  auto* groupBox1 = groupBox(content, "GroupBox1", 334, 14, 284, 208, "MySQL Options");
  label(groupBox1, "StaticText1", 348, 40, 68, 20, "Host Name");
  textField(groupBox1, "efHost", 443, 40, 164, w, &Window1::efHost_TextChange);
  textField(groupBox1, "efPort", 443, 66, 67, w, &Window1::efPort_TextChange);
  label(groupBox1, "StaticText2", 348, 66, 68, 20, "Port");
  auto* efSocket = makeControl<QLineEdit>(groupBox1, "efSocket", 443, 92, 164, 20);
  efSocket->setText("Not available");
  efSocket->setEnabled(false);
  connectHandler(efSocket, &QLineEdit::textChanged, w, &Window1::efSocket_TextChange);
  label(groupBox1, "StaticText12", 348, 92, 91, 20, "Socket (Optional)");
  label(groupBox1, "StaticText4", 348, 118, 51, 16, "User");
  textField(groupBox1, "efUser", 443, 118, 164, w, &Window1::efUser_TextChange);
  auto* efPassword =
      textField(groupBox1, "efPassword", 443, 144, 164, w, &Window1::efPassword_TextChange);
  efPassword->setEchoMode(QLineEdit::Password);
  label(groupBox1, "StaticText5", 348, 144, 67, 16, "Password");
  textField(groupBox1, "efDBName", 443, 170, 164, w, &Window1::efDBName_TextChange);
  textField(groupBox1, "efTable", 443, 196, 164, w, &Window1::efTable_TextChange);
  label(groupBox1, "StaticText3", 348, 170, 68, 16, "Database");
  label(groupBox1, "StaticText10", 348, 196, 68, 16, "Table Name");

  hiddenPushButton(content, "pbExport", 308, "Export to DB", w, &Window1::pbExport_Action);

  auto* listBox1 = makeControl<vt::ListBox>(content, "ListBox1", 20, 14, 296, 193);
  listBox1->setColumnCount(1);
  listBox1->setHeaderLabels({"Title"});
  listBox1->setRootIsDecorated(false);
  listBox1->setItemsExpandable(false);
  listBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  listBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  listBox1->setSortingEnabled(false);
  listBox1->setDragEnabled(false);
  listBox1->header()->setSectionResizeMode(QHeaderView::Stretch);
  listBox1->header()->setSectionsMovable(false);
  listBox1->header()->setSectionsClickable(false);

  hiddenPushButton(content, "pbScript", 412, "Make Script", w, &Window1::pbScript_Action);
  hiddenPushButton(content, "pbSavePrefs", 520, "Save Settings", w, &Window1::pbSavePrefs_Action);

  // First shown in the middle of the main screen.
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}
