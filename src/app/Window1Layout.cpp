#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QTreeWidget>

#include "app/Window1.h"

namespace {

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

}  // namespace

void Window1::Layout() {
  setWindowTitle("Vellumtide");
  setFixedSize(638, 462);
}

void Window1::_CreateControls0() {
  auto* central = new QWidget(this);
  central->setObjectName("centralWidget");
  setCentralWidget(central);

  auto* groupBox2 = new QGroupBox("Delicious Library Export Options", central);
  groupBox2->setObjectName("GroupBox2");
  place(groupBox2, central, 20, 215, 598, 161);

  auto* cbShelves = new QCheckBox("Shelves", groupBox2);
  cbShelves->setObjectName("cbShelves");
  place(cbShelves, groupBox2, 244, 316, 72, 20);

  auto* cbLoans = new QCheckBox("Friends and Loans", groupBox2);
  cbLoans->setObjectName("cbLoans");
  place(cbLoans, groupBox2, 328, 316, 123, 20);

  auto* gbStatus = new QGroupBox("Status: Ready", central);
  gbStatus->setObjectName("gbStatus");
  place(gbStatus, central, 20, 388, 598, 54);

  auto* pBar = new QProgressBar(gbStatus);
  pBar->setObjectName("pBar");
  pBar->setRange(0, 100);
  pBar->setValue(0);
  place(pBar, gbStatus, 34, 411, 573, 20);

  auto* listBox1 = new QTreeWidget(central);
  listBox1->setObjectName("ListBox1");
  listBox1->setColumnCount(1);
  listBox1->setHeaderLabels({"Title"});
  listBox1->setRootIsDecorated(false);
  place(listBox1, central, 20, 14, 296, 193);
}
