#include <QScrollBar>
#include <QTreeWidget>
#include <string>

#include "ShownWindowFixture.h"

namespace {

using ListBoxTest = vt::test::ShownWindowFixture;

// Qt's tree lays out every row it holds again after each row added; a run adds thousands, each
// followed by pending events. The scroll bar's range follows each layout of the rows.
TEST_F(ListBoxTest, RowsAddedRowByRowAreLaidOutAtMostOncePerFrameAndAllAppear) {
  auto& list = window.control<QTreeWidget>("ListBox1");
  int layouts = 0;
  QObject::connect(list.verticalScrollBar(), &QScrollBar::rangeChanged, [&layouts] { ++layouts; });

  constexpr int kRows = 2000;
  const int frames =
      runRows(kRows, [this](int row) { window.addListRow("Title " + std::to_string(row)); });

  EXPECT_LE(layouts, frames + 2) << "not one layout of the list per row";
  ASSERT_EQ(list.topLevelItemCount(), kRows);
  QTreeWidgetItem* last = list.topLevelItem(kRows - 1);
  EXPECT_TRUE(eventually([&] { return !list.visualItemRect(last).isEmpty(); }))
      << "the last row is laid out once its frame is due";
}

// The list of the next phase starts empty and fills again.
TEST_F(ListBoxTest, AListClearedDuringARunShowsOnlyTheRowsAddedSince) {
  auto& list = window.control<QTreeWidget>("ListBox1");
  runRows(300, [this](int row) { window.addListRow("Movie " + std::to_string(row)); });
  window.clearListRows();
  runRows(3, [this](int row) { window.addListRow("Book " + std::to_string(row)); });

  ASSERT_EQ(list.topLevelItemCount(), 3);
  EXPECT_TRUE(eventually([&] { return !list.visualItemRect(list.topLevelItem(2)).isEmpty(); }));
  EXPECT_EQ(list.itemAt(list.visualItemRect(list.topLevelItem(0)).center())->text(0), "Book 0");
}

}  // namespace
