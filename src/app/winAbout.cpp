/*
 * Builds the About dialog. The constructor sets a fixed-size, application-modal window that
 * deletes itself when closed, creates the OK button and two labels, then fills the first label
 * with the version text. aboutText joins the three version numbers with the maker's notice line.
 * OK closes the dialog through vt::guarded, and a mouse press on the second label opens the
 * maker's address with the desktop's URL handler.
 */
#include "app/winAbout.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "app/MouseDownFilter.h"
#include "app/UnhandledError.h"
#include "platform/Errors.h"

namespace vt {

// For example, (2, 1, 40) gives "Vellumtide 2.1 Build 40", then CR LF, then the notice line.
std::string aboutText(int major, int minor, int build) {
  return "Vellumtide " + std::to_string(major) + "." + std::to_string(minor) + " Build " +
         std::to_string(build) + "\r\n" + kMakerNotice;
}

std::string aboutText() {
  return aboutText(VELLUMTIDE_VERSION_MAJOR, VELLUMTIDE_VERSION_MINOR, VELLUMTIDE_VERSION_BUILD);
}

}  // namespace vt

namespace {

// The original platform's points are pixels here, the 11-point font included.
QFont controlFont(const QWidget& control) {
  QFont font = control.font();
  // A pixel size overrides any point size the control's font had. The style flags are cleared so
  // every control starts plain; the link label adds its underline back afterwards.
  font.setPixelSize(11);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  return font;
}

}  // namespace

winAbout::winAbout(QWidget* parent) : QDialog(parent) {
  Layout();
  CreateControls();
  // Must come after CreateControls: Event_Open looks up StaticText1 by the object name set there.
  Event_Open();
}

void winAbout::Layout() {
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(318, 148);
  // Closing it ends it; the next About makes a new one.
  setAttribute(Qt::WA_DeleteOnClose);
}

void winAbout::CreateControls() {
  _CreateControls0();
}

void winAbout::_CreateControls0() {
  auto* pushButton1 = new QPushButton("OK", this);
  pushButton1->setObjectName("PushButton1");
  pushButton1->setFont(controlFont(*pushButton1));
  pushButton1->setGeometry(125, 108, 69, 20);
  // With neither default nor auto-default set, pressing Enter in the dialog does not press OK.
  pushButton1->setAutoDefault(false);
  pushButton1->setDefault(false);
  connect(pushButton1, &QPushButton::clicked, this,
          [this] { vt::guarded([this] { PushButton1_Action(); }); });

  auto* staticText1 = new QLabel("Vellumtide", this);
  staticText1->setObjectName("StaticText1");
  staticText1->setFont(controlFont(*staticText1));
  staticText1->setGeometry(20, 14, 278, 60);
  // Plain text, so the version string is never read as rich text.
  staticText1->setTextFormat(Qt::PlainText);
  staticText1->setWordWrap(true);
  staticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette black = staticText1->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  staticText1->setPalette(black);

  auto* staticText2 = new QLabel(vt::kMakerAddress, this);
  staticText2->setObjectName("StaticText2");
  QFont linkFont = controlFont(*staticText2);
  linkFont.setUnderline(true);
  staticText2->setFont(linkFont);
  staticText2->setGeometry(20, 76, 278, 20);
  staticText2->setTextFormat(Qt::PlainText);
  staticText2->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  QPalette blue = staticText2->palette();
  blue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
  staticText2->setPalette(blue);
  new vt::MouseDownFilter(staticText2, staticText2,
                          [this](int x, int y) { return StaticText2_MouseDown(x, y); });
}

void winAbout::PushButton1_Action() {
  close();
}

bool winAbout::StaticText2_MouseDown(int, int) {
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(vt::kMakerAddress)));
  return false;
}

void winAbout::Event_Open() {
  // If the label is missing, vt::require handles it with this message rather than returning null
  // into setText.
  vt::require(findChild<QLabel*>("StaticText1"), "The About window has no StaticText1")
      ->setText(QString::fromStdString(vt::aboutText()));
}
