/*
 * Tests the About window: the text aboutText builds from version numbers, and the window's fixed
 * size, modality and control layout. It also checks that a click on the link label hands the
 * address to the desktop URL handler and leaves the window open, and that OK or close deletes it.
 * Each test creates the window with new and watches it through a QPointer, which turns null once
 * the window is deleted. UrlRecorder stands in for the https handler, so no browser opens.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <string>
#include <vector>

#include "app/winAbout.h"

namespace {

// Takes the addresses that would have gone to the web browser.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;

 public Q_SLOTS:
  // QDesktopServices calls this slot by the name "open" given to setUrlHandler, so the two must
  // match.
  void open(const QUrl& url) { opened.push_back(url); }
};

void deleteClosedWindows() {
  // A closed About window is deleted through a posted DeferredDelete event. This delivers those
  // events at once, so a QPointer checked afterwards already sees the deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AboutTextTest, NamesTheVersionThenTheNoticeOnALineOfItsOwn) {
  EXPECT_EQ(vt::aboutText(1, 0, 3),
            "Vellumtide 1.0 Build 3\r\nCopies Delicious Library 2 catalogues into MySQL.");
  // The minor number is printed as given: (12, 40, 0) starts with the 24 characters "Vellumtide
  // 12.40 Build 0".
  EXPECT_EQ(vt::aboutText(12, 40, 0).substr(0, 24), "Vellumtide 12.40 Build 0");
  EXPECT_EQ(vt::aboutText(), vt::aboutText(VELLUMTIDE_VERSION_MAJOR, VELLUMTIDE_VERSION_MINOR,
                                           VELLUMTIDE_VERSION_BUILD));
}

TEST(winAboutTest, IsAFixedModalWindowWithItsThreeControls) {
  QPointer<winAbout> about = new winAbout();
  EXPECT_EQ(about->windowTitle(), "About");
  EXPECT_EQ(about->size(), QSize(318, 148));
  // Equal minimum and maximum sizes mean the user cannot resize the window.
  EXPECT_EQ(about->minimumSize(), about->maximumSize());
  EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
  EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

  auto* ok = about->findChild<QPushButton*>("PushButton1");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(ok->geometry(), QRect(125, 108, 69, 20));
  EXPECT_FALSE(ok->isDefault());

  auto* text = about->findChild<QLabel*>("StaticText1");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text().toStdString(), vt::aboutText()) << "set when the window opens";
  EXPECT_EQ(text->geometry(), QRect(20, 14, 278, 60));
  EXPECT_EQ(text->font().pixelSize(), 11);

  auto* link = about->findChild<QLabel*>("StaticText2");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), "https://vellumtide.example.org/");
  EXPECT_EQ(link->geometry(), QRect(20, 76, 278, 20));
  EXPECT_TRUE(link->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->font().pixelSize(), 11);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));

  about->close();
  deleteClosedWindows();
}

TEST(winAboutTest, AClickOnTheLinkOpensTheAddressAndLeavesTheWindowOpen) {
  UrlRecorder browser;
  // Registered before the click and unset right after it, so later tests get the default handler
  // again.
  QDesktopServices::setUrlHandler("https", &browser, "open");
  QPointer<winAbout> about = new winAbout();
  about->show();
  // Lets the shown window finish its pending events before mouse events are sent to its children.
  QApplication::processEvents();

  auto* link = about->findChild<QLabel*>("StaticText2");
  ASSERT_NE(link, nullptr);
  const QPointF at(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, link->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(link, &press);
  QDesktopServices::unsetUrlHandler("https");

  EXPECT_EQ(browser.opened, std::vector<QUrl>{QUrl("https://vellumtide.example.org/")});
  ASSERT_FALSE(about.isNull());
  EXPECT_TRUE(about->isVisible());
  about->close();
  deleteClosedWindows();
}

TEST(winAboutTest, OkClosesItAndTheNextAboutIsANewWindowWithTheSameText) {
  QPointer<winAbout> about = new winAbout();
  about->show();
  QApplication::processEvents();
  const QString text = about->findChild<QLabel*>("StaticText1")->text();

  // OK hides the window at once, but deletion waits for deleteClosedWindows.
  about->findChild<QPushButton*>("PushButton1")->click();
  EXPECT_FALSE(about->isVisible());
  deleteClosedWindows();
  EXPECT_TRUE(about.isNull()) << "a closed About window goes";

  QPointer<winAbout> next = new winAbout();
  next->show();
  QApplication::processEvents();
  EXPECT_TRUE(next->isVisible());
  EXPECT_EQ(next->findChild<QLabel*>("StaticText1")->text(), text);
  next->close();
  deleteClosedWindows();
  EXPECT_TRUE(next.isNull()) << "its close button ends it the same way";
}

}  // namespace

#include "winAbout_test.moc"
