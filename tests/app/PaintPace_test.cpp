#include <QGroupBox>
#include <QProgressBar>
#include <QString>
#include <string>

#include "EventWatch.h"
#include "ShownWindowFixture.h"

namespace {

using PaintPaceTest = vt::test::ShownWindowFixture;

// A run sets the status line and the bar on every row and lets pending events run after each.
TEST_F(PaintPaceTest, ARunsRowByRowChangesArePaintedAtMostOncePerFrameAndTheLastOnesShow) {
  auto& status = window.control<QGroupBox>("gbStatus");
  auto& bar = window.control<QProgressBar>("pBar");
  int paints = 0;
  QString paintedCaption;
  int paintedValue = -1;
  vt::test::EventWatch watchStatus(status, QEvent::Paint, [&] {
    ++paints;
    paintedCaption = status.title();
  });
  vt::test::EventWatch watchBar(bar, QEvent::Paint, [&] { paintedValue = bar.value(); });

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
