// Takes a screenshot of a program's window: starts the program, waits until its window has
// appeared on the screen and stopped changing, saves that part of the screen as a PNG file and
// ends the program. Meant for a screen of its own (Xvfb, as scripts/screenshot.sh runs it),
// where the program's window is the only thing on an empty background and no window manager
// draws frames around it.
//
//   vellumtide_screenshot <output.png> <program> [arguments...]
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPollMilliseconds = 250;
constexpr int kSteadyPolls = 4;  // the window is finished when it stays the same this long
constexpr int kTimeoutMilliseconds = 30000;

QImage grabScreen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
      QImage::Format_RGB32);
}

// The smallest rectangle that holds every pixel differing from the empty screen.
QRect changedArea(const QImage& empty, const QImage& now) {
  int left = now.width();
  int top = now.height();
  int right = -1;
  int bottom = -1;
  for (int y = 0; y < now.height(); ++y) {
    const auto* emptyLine = reinterpret_cast<const QRgb*>(empty.constScanLine(y));
    const auto* line = reinterpret_cast<const QRgb*>(now.constScanLine(y));
    for (int x = 0; x < now.width(); ++x) {
      if (line[x] != emptyLine[x]) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

int fail(QProcess& program, const char* why) {
  std::fprintf(stderr, "vellumtide_screenshot: %s\n", why);
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished();
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() < 3) {
    std::fprintf(stderr, "usage: vellumtide_screenshot <output.png> <program> [arguments...]\n");
    return 2;
  }
  const QString output = arguments[1];

  // The pointer rests in a corner, away from the window, so no field gets the keyboard focus
  // and its blinking text cursor.
  QCursor::setPos(0, 0);
  const QImage empty = grabScreen();

  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(arguments[2], arguments.mid(3));
  if (!program.waitForStarted()) {
    return fail(program, "the program did not start");
  }

  QImage last;
  int steady = 0;
  const QDeadlineTimer deadline(kTimeoutMilliseconds);
  while (!deadline.hasExpired()) {
    if (program.waitForFinished(kPollMilliseconds)) {
      return fail(program, "the program ended before its window was finished");
    }
    const QImage now = grabScreen();
    const QRect area = changedArea(empty, now);
    if (area.isEmpty()) {
      continue;
    }
    const QImage window = now.copy(area);
    if (window != last) {
      last = window;
      steady = 0;
      continue;
    }
    if (++steady < kSteadyPolls) {
      continue;
    }
    if (!window.save(output, "PNG")) {
      return fail(program, "the picture could not be saved");
    }
    program.terminate();
    if (!program.waitForFinished(5000)) {
      program.kill();
      program.waitForFinished();
    }
    std::printf("%s: %d x %d\n", qPrintable(output), window.width(), window.height());
    return 0;
  }
  return fail(program, "no finished window appeared in time");
}
