#pragma once

#include <QCheckBox>
#include <QTreeWidget>

#include "export/SchemaStatements.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/StoreBuilder.h"

namespace vt::test {

// A run of Export to DB into a test database that already has all five tables, with every
// phase off until a test turns it on.
class ExportRunFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    clearFlags();
    window->control<QCheckBox>("cbShelves").setChecked(false);
    window->control<QCheckBox>("cbLoans").setChecked(false);
    if (!mySqlSettings()) {
      return;  // the test's VT_REQUIRE_MYSQL reports it
    }
    useServer(db.name());
    db.exec(schema::createTitlesTable(db.name(), "titles"));
    for (const char* table : {schema::kCreateShelves, schema::kCreateShelfTitles,
                              schema::kCreateBorrowers, schema::kCreateLoans}) {
      db.exec(table);
    }
  }

  void checkShelves(bool on) { window->control<QCheckBox>("cbShelves").setChecked(on); }
  void checkLoans(bool on) { window->control<QCheckBox>("cbLoans").setChecked(on); }

  std::vector<std::string> listRows() const {
    std::vector<std::string> rows;
    auto& list = window->control<QTreeWidget>("ListBox1");
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
      rows.push_back(list.topLevelItem(i)->text(0).toStdString());
    }
    return rows;
  }

  std::string count(const std::string& table) const {
    return db.scalar("SELECT COUNT(*) FROM `" + table + "`");
  }

  TestDatabase db;
};

}  // namespace vt::test
