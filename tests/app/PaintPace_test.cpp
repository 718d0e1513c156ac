#include <QEvent>
#include <QGroupBox>
#include <QProgressBar>
#include <QString>
#include <functional>
#include <string>

#include "ShownWindowFixture.h"

namespace {

// Calls back on each paint of a widget.
class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget& widget, std::function<void()> painted)
      : widget_(widget), painted_(std::move(painted)) {
    widget.installEventFilter(this);
  }
  ~PaintWatch() override { widget_.removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted_();
    }
    return false;
  }

 private:
  QWidget& widget_;
  std::function<void()> painted_;
};

using PaintPaceTest = vt::test::ShownWindowFixture;

// A run sets the status line and the bar on every row and lets pending events run after each.
TEST_F(PaintPaceTest, ARunsRowByRowChangesArePaintedAtMostOncePerFrameAndTheLastOnesShow) {
  auto& status = window.control<QGroupBox>("gbStatus");
  auto& bar = window.control<QProgressBar>("pBar");
  int paints = 0;
  QString paintedCaption;
  int paintedValue = -1;
  PaintWatch watchStatus(status, [&] {
    ++paints;
    paintedCaption = status.title();
  });
  PaintWatch watchBar(bar, [&] { paintedValue = bar.value(); });

  constexpr int kRows = 2000;
  const int frames = runRows(kRows, [this](int row) {
    window.setProgressValue((row + 1) * 100 / kRows);
    window.setStatusCaption("Status: Processing Book... " + std::to_string(row + 2));
  });

  EXPECT_LE(paints, frames + 2) << "not one paint per row";
  EXPECT_TRUE(eventually([&] {
    return paintedCaption == "Status: Processing Book... 2001" && paintedValue == 100;
  })) << "painted last: "
      << paintedCaption.toStdString() << ", " << paintedValue;
}

}  // namespace
