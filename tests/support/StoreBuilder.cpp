/*
 * Builds an SQLite file with a fixed set of tables from rows queued in memory, and reads or
 * overwrites raw pages of such a file. The add methods queue rows through addRow, which numbers
 * them per table and tracks the highest key per entity; omitTable, omitColumn and sql change what
 * gets written. write creates the kept tables and indexes, inserts the queued rows plus generated
 * Z_PRIMARYKEY and Z_METADATA rows, runs the extra SQL and commits, all in one transaction.
 * pagesOf walks a b-tree down to its leaf pages, and damagePage, zeroPageBytes and
 * nameNextKeyInLastIndexEntry use its page size or leaves to overwrite chosen bytes.
 */
#include "support/StoreBuilder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vt::test {

namespace {

// One column as written into CREATE TABLE: the type text is pasted after the name verbatim, so it
// may carry constraints such as INTEGER PRIMARY KEY.
struct ColumnDef {
  const char* name;
  const char* type;
};

// Each indexed column gets its own single-column index named TABLE_COLUMN_INDEX; the composite key
// is emitted only when every one of its columns survives omitColumn.
struct TableDef {
  const char* name;
  std::vector<ColumnDef> columns;
  std::vector<const char*> indexedColumns;  // Core Data indexes its relationship columns
  std::vector<const char*> primaryKey;      // a composite key (join tables); empty otherwise
};

// Built once on first call; write creates the tables in this order, and tableDef, omitTable and
// omitColumn check names against it.
const std::vector<TableDef>& storeTables() {
  static const std::vector<TableDef> tables = {
      {"ZABSTRACTAMAZONATTRIBUTESHOLDER",
       {{"Z_PK", "INTEGER PRIMARY KEY"},
        {"Z_ENT", "INTEGER"},
        {"Z_OPT", "INTEGER"},
        {"ZTYPE", "VARCHAR"},
        {"ZTITLE", "VARCHAR"},
        {"ZFULLTITLE", "VARCHAR"},
        {"ZUUIDSTRING", "VARCHAR"},
        {"ZASIN", "VARCHAR"},
        {"ZEAN", "VARCHAR"},
        {"ZCREATORSCOMPOSITESTRING", "VARCHAR"},
        {"ZPUBLISHERSCOMPOSITESTRING", "VARCHAR"},
        {"ZGENRESCOMPOSITESTRING", "VARCHAR"},
        {"ZFEATURESCOMPOSITESTRING", "VARCHAR"},
        {"ZPLATFORMSCOMPOSITESTRING", "VARCHAR"},
        {"ZAUDIENCERECOMMENDEDAGESINGULARSTRING", "VARCHAR"},
        {"ZNUMBEROFMEDIA", "INTEGER"},
        {"ZPUBLISHDATE", "TIMESTAMP"},
        {"ZCREATIONDATE", "TIMESTAMP"},
        {"ZPRICE", "DECIMAL"},
        {"ZCURRENTVALUE", "DECIMAL"},
        {"ZBUYPRICE", "DECIMAL"},
        {"ZPURCHASEDATE", "TIMESTAMP"},
        {"ZNETRATING", "FLOAT"},
        {"ZRATING", "INTEGER"},
        {"ZHASEVERBEENFETCHED", "INTEGER"},
        {"ZCONDITIONSINGULARSTRING", "VARCHAR"},
        {"ZLOCATIONSINGULARSTRING", "VARCHAR"},
        {"ZOWNERSINGULARSTRING", "VARCHAR"},
        {"ZASSOCIATEDURL", "VARCHAR"},
        {"ZNOTES", "VARCHAR"},
        {"ZAMAZONPERCOUNTRYCACHEENTRY1", "INTEGER"},
        {"ZCOVERIMAGE", "INTEGER"}},
       {"ZAMAZONPERCOUNTRYCACHEENTRY1", "ZCOVERIMAGE"},
       {}},
      {"ZRICHTEXTCONTAINER",
       {{"Z_PK", "INTEGER PRIMARY KEY"},
        {"Z_ENT", "INTEGER"},
        {"Z_OPT", "INTEGER"},
        {"ZAMAZONPERCOUNTRYCACHEENTRY1", "INTEGER"},
        {"ZSOURCE", "VARCHAR"},
        {"ZHTMLSTRING", "VARCHAR"}},
       {"ZAMAZONPERCOUNTRYCACHEENTRY1"},
       {}},
      {"ZSHELF",
       {{"Z_PK", "INTEGER PRIMARY KEY"},
        {"Z_ENT", "INTEGER"},
        {"Z_OPT", "INTEGER"},
        {"ZNAME", "VARCHAR"},
        {"ZUUIDSTRING", "VARCHAR"},
        {"ZADDRESSBOOKUNIQUEIDSTRING", "VARCHAR"}},
       {},
       {}},
      {"Z_6SHELVES",
       {{"Z_6MEDIA", "INTEGER"}, {"Z_38SHELVES", "INTEGER"}},
       {"Z_38SHELVES"},
       {"Z_6MEDIA", "Z_38SHELVES"}},
      {"ZLOAN",
       {{"Z_PK", "INTEGER PRIMARY KEY"},
        {"Z_ENT", "INTEGER"},
        {"Z_OPT", "INTEGER"},
        {"ZBORROWER", "INTEGER"},
        {"ZMEDIUM", "INTEGER"},
        {"ZDUEDATE", "TIMESTAMP"}},
       {"ZBORROWER", "ZMEDIUM"},
       {}},
      {"ZLAZYCOVERIMAGEDATA",
       {{"Z_PK", "INTEGER PRIMARY KEY"},
        {"Z_ENT", "INTEGER"},
        {"Z_OPT", "INTEGER"},
        {"ZCOVERIMAGE", "INTEGER"},
        {"ZCOMPRESSEDIMAGEDATA", "BLOB"}},
       {"ZCOVERIMAGE"},
       {}},
      {"Z_PRIMARYKEY",
       {{"Z_ENT", "INTEGER PRIMARY KEY"},
        {"Z_NAME", "VARCHAR"},
        {"Z_SUPER", "INTEGER"},
        {"Z_MAX", "INTEGER"}},
       {},
       {}},
      {"Z_METADATA",
       {{"Z_VERSION", "INTEGER PRIMARY KEY"}, {"Z_UUID", "VARCHAR(255)"}, {"Z_PLIST", "BLOB"}},
       {},
       {}},
  };
  return tables;
}

// Linear search by exact name; an unknown name throws logic_error instead of returning a fallback.
const TableDef& tableDef(const std::string& name) {
  for (const auto& table : storeTables()) {
    if (name == table.name) {
      return table;
    }
  }
  throw std::logic_error("StoreBuilder knows no table " + name);
}

// Maps an entity number to its name in Z_PRIMARYKEY and the table its rows go to; Person and Shelf
// both live in ZSHELF, told apart only by Z_ENT.
struct EntityDef {
  int number;
  const char* name;
  const char* table;
};

// write adds one Z_PRIMARYKEY row per entry, in this order, even for entities that got no rows.
constexpr EntityDef kEntities[] = {
    {kTitleEntity, "Medium", "ZABSTRACTAMAZONATTRIBUTESHOLDER"},
    {kCoverImageDataEntity, "LazyCoverImageData", "ZLAZYCOVERIMAGEDATA"},
    {kLoanEntity, "Loan", "ZLOAN"},
    {kPersonEntity, "Person", "ZSHELF"},
    {kRichTextEntity, "RichTextContainer", "ZRICHTEXTCONTAINER"},
    {kShelfEntity, "Shelf", "ZSHELF"},
};

// Stored as the Z_PLIST blob of the single Z_METADATA row.
constexpr const char* kMetadataPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>NSStoreType</key><string>SQLite</string></dict></plist>\n";

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Runs SQL with no result callback; on failure frees SQLite's error text and throws runtime_error
// carrying both the message and the statement.
void run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("StoreBuilder: " + message + " in: " + sql);
  }
}

}  // namespace

// A title with every optional field set; multi-valued fields hold several entries separated by
// newlines.
StoreTitle duneTitle() {
  return {.type = "Book",
          .title = "Dune",
          .fullTitle = "Dune: Deluxe",
          .uuid = "T-DUNE",
          .asin = "B000ASIN",
          .upc = "9780441013593",
          .author = "Frank Herbert\nBrian Herbert",
          .publisher = "Ace's",
          .genre = "Science Fiction\nClassics",
          .features = "Hardcover\nMaps",
          .platform = "Paper",
          .mpaaRating = "PG",
          .mediaCount = "2",
          .published = "2004-05-01",
          .created = 232000000.0,
          .price = "12.5",
          .currentValue = "8.25",
          .paid = "10.5",
          .purchaseDate = "2005-01-01",
          .netRating = "4.5",
          .rating = "4",
          .hasExperienced = "1",
          .condition = "Good",
          .location = "Study",
          .owner = "Me",
          .associatedURL = "http://example.com/dune",
          .notes = "Signed",
          .description = "<p>A desert planet.</p>"};
}

// Keys count up per table, so rows of different entities sharing a table share one sequence:
// addShelf then addPerson gives 1 then 2 in ZSHELF. Z_PK, Z_ENT and Z_OPT overwrite any values the
// caller passed under those names.
int StoreBuilder::addRow(const std::string& table, int entity,
                         std::map<std::string, Value> values) {
  const int pk = ++lastPk_[table];
  values["Z_PK"] = std::int64_t{pk};
  values["Z_ENT"] = std::int64_t{entity};
  values["Z_OPT"] = std::int64_t{1};
  rows_.push_back({table, std::move(values)});
  // Keeps the largest key seen per entity for Z_MAX; in the example above the Shelf entity gets 1
  // and Person 2.
  int& max = entityCounts_[entity];
  max = std::max(max, pk);
  return pk;
}

// Absent optionals become an empty Value, so their columns are still listed in the INSERT and
// bound by write's fallback branch.
int StoreBuilder::addTitle(const StoreTitle& t) {
  auto text = [](const std::optional<std::string>& value) -> Value {
    return value ? Value{*value} : Value{};
  };
  std::map<std::string, Value> values = {
      {"ZTYPE", t.type},
      {"ZTITLE", text(t.title)},
      {"ZFULLTITLE", text(t.fullTitle)},
      {"ZASIN", text(t.asin)},
      {"ZEAN", text(t.upc)},
      {"ZCREATORSCOMPOSITESTRING", text(t.author)},
      {"ZPUBLISHERSCOMPOSITESTRING", text(t.publisher)},
      {"ZGENRESCOMPOSITESTRING", text(t.genre)},
      {"ZFEATURESCOMPOSITESTRING", text(t.features)},
      {"ZPLATFORMSCOMPOSITESTRING", text(t.platform)},
      {"ZAUDIENCERECOMMENDEDAGESINGULARSTRING", text(t.mpaaRating)},
      {"ZNUMBEROFMEDIA", text(t.mediaCount)},
      {"ZPUBLISHDATE", text(t.published)},
      {"ZCREATIONDATE", t.created ? Value{*t.created} : Value{}},
      {"ZPRICE", text(t.price)},
      {"ZCURRENTVALUE", text(t.currentValue)},
      {"ZBUYPRICE", text(t.paid)},
      {"ZPURCHASEDATE", text(t.purchaseDate)},
      {"ZNETRATING", text(t.netRating)},
      {"ZRATING", text(t.rating)},
      {"ZHASEVERBEENFETCHED", text(t.hasExperienced)},
      {"ZCONDITIONSINGULARSTRING", text(t.condition)},
      {"ZLOCATIONSINGULARSTRING", text(t.location)},
      {"ZOWNERSINGULARSTRING", text(t.owner)},
      {"ZASSOCIATEDURL", text(t.associatedURL)},
      {"ZNOTES", text(t.notes)},
  };
  // Cover bytes win over a cover key: bytes add a new cover row and link its fresh key, while a
  // bare key is stored as given without checking that any cover row has it.
  if (t.cover) {
    values["ZCOVERIMAGE"] = addCover(t.cover);
  } else if (t.coverKey) {
    values["ZCOVERIMAGE"] = *t.coverKey;
  }
  const int pk = addRow("ZABSTRACTAMAZONATTRIBUTESHOLDER", t.entity, std::move(values));
  // rows_ only grows by push_back, so this index keeps naming the title row after later rows are
  // added.
  titleRows_[pk] = rows_.size() - 1;
  Row& row = rows_.back();
  // The uuid is set after addRow because the default one needs the key: pk 7 gives
  // 00000000-0000-4000-8000-000000000007.
  if (t.uuid) {
    row.values["ZUUIDSTRING"] = *t.uuid;
  } else {
    char made[40];
    std::snprintf(made, sizeof made, "00000000-0000-4000-8000-%012d", pk);
    row.values["ZUUIDSTRING"] = std::string(made);
  }
  // Rich text is added after the title row exists, because addRichText finds the title through
  // titleRows_.
  if (t.description) {
    addRichText(pk, t.description);
  }
  return pk;
}

// Throws logic_error for a key that addTitle never returned, including keys of rows in other
// tables.
StoreBuilder::Row& StoreBuilder::titleRow(int titlePk) {
  auto found = titleRows_.find(titlePk);
  if (found == titleRows_.end()) {
    throw std::logic_error("StoreBuilder has no title " + std::to_string(titlePk));
  }
  return rows_[found->second];
}

// Shares the lookup with the non-const overload; the cast only serves to call it and nothing is
// modified through it.
const StoreBuilder::Row& StoreBuilder::titleRow(int titlePk) const {
  return const_cast<StoreBuilder*>(this)->titleRow(titlePk);
}

// addTitle always sets ZUUIDSTRING to a string, so the at and get here find it for any known
// title.
std::string StoreBuilder::uuidOf(int titlePk) const {
  return std::get<std::string>(titleRow(titlePk).values.at("ZUUIDSTRING"));
}

// Empty when the title had neither cover bytes nor a cover key, because only those paths set
// ZCOVERIMAGE.
std::optional<std::int64_t> StoreBuilder::coverKeyOf(int titlePk) const {
  const auto& values = titleRow(titlePk).values;
  auto found = values.find("ZCOVERIMAGE");
  if (found == values.end()) {
    return std::nullopt;
  }
  return std::get<std::int64_t>(found->second);
}

// Cover keys come from their own counter, not from Z_PK; titles and cover rows are linked only by
// holding the same ZCOVERIMAGE value. Absent bytes give a cover row with NULL image data.
std::int64_t StoreBuilder::addCover(std::optional<std::string> bytes) {
  const std::int64_t key = nextCoverKey_++;
  addRow("ZLAZYCOVERIMAGEDATA", kCoverImageDataEntity,
         {{"ZCOVERIMAGE", key},
          {"ZCOMPRESSEDIMAGEDATA", bytes ? Value{Blob{std::move(*bytes)}} : Value{}}});
  return key;
}

// A title keeps one cache entry number: the first call assigns the next free number to it, and
// later calls for the same title reuse it, so several rich-text rows can share one entry.
void StoreBuilder::addRichText(int titlePk, std::optional<std::string> html, std::string source) {
  auto& titleValues = titleRow(titlePk).values;
  auto entry = titleValues.find("ZAMAZONPERCOUNTRYCACHEENTRY1");
  if (entry == titleValues.end()) {
    entry = titleValues.emplace("ZAMAZONPERCOUNTRYCACHEENTRY1", nextCacheEntry_++).first;
  }
  // Copied before addRow, because addRow pushes onto rows_ and the title's value map lives inside
  // that vector.
  const Value cacheEntry = entry->second;
  addRow("ZRICHTEXTCONTAINER", kRichTextEntity,
         {{"ZAMAZONPERCOUNTRYCACHEENTRY1", cacheEntry},
          {"ZSOURCE", std::move(source)},
          {"ZHTMLSTRING", html ? Value{std::move(*html)} : Value{}}});
}

// The join rows bypass addRow, so they get no Z_PK, Z_ENT or Z_OPT and do not count toward any
// entity's Z_MAX. Title keys are stored as given, unchecked; each pairs a title key in Z_6MEDIA
// with this shelf's key.
int StoreBuilder::addShelf(std::string name, std::string uuid, std::vector<int> titlePks) {
  const int pk = addRow("ZSHELF", kShelfEntity,
                        {{"ZNAME", std::move(name)}, {"ZUUIDSTRING", std::move(uuid)}});
  for (int titlePk : titlePks) {
    rows_.push_back(
        {"Z_6SHELVES", {{"Z_6MEDIA", std::int64_t{titlePk}}, {"Z_38SHELVES", std::int64_t{pk}}}});
  }
  return pk;
}

// Persons are ZSHELF rows under the Person entity, so their keys interleave with shelves'.
int StoreBuilder::addPerson(std::string addressBookUniqueId) {
  return addRow("ZSHELF", kPersonEntity,
                {{"ZADDRESSBOOKUNIQUEIDSTRING", std::move(addressBookUniqueId)}});
}

// A missing due date binds NULL; both keys are stored unchecked.
int StoreBuilder::addLoan(int personPk, int titlePk, std::optional<double> dueDate) {
  return addRow("ZLOAN", kLoanEntity,
                {{"ZBORROWER", std::int64_t{personPk}},
                 {"ZMEDIUM", std::int64_t{titlePk}},
                 {"ZDUEDATE", dueDate ? Value{*dueDate} : Value{}}});
}

// An omitted table is neither created nor filled, and its queued rows are skipped by write.
void StoreBuilder::omitTable(const std::string& table) {
  tableDef(table);  // a typo should fail the test, not pass it
  omittedTables_.insert(table);
}

// Only declared columns may be omitted; write then leaves the column out of CREATE TABLE, its
// index, the composite key and every INSERT.
void StoreBuilder::omitColumn(const std::string& table, const std::string& column) {
  const auto& def = tableDef(table);
  bool known = false;
  for (const auto& c : def.columns) {
    known = known || column == c.name;
  }
  if (!known) {
    throw std::logic_error("StoreBuilder: table " + table + " has no column " + column);
  }
  omittedColumns_.insert({table, column});
}

// Queued statements run in order after all inserts, inside the same transaction, so they can
// change or remove what the builder wrote.
void StoreBuilder::sql(std::string statement) {
  statements_.push_back(std::move(statement));
}

// Any existing file is deleted first, so the result never mixes with an older store. The handle
// closes when db leaves scope, including on any throw.
std::filesystem::path StoreBuilder::write(const std::filesystem::path& file) const {
  std::filesystem::remove(file);
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) {
    throw std::runtime_error("StoreBuilder cannot create " + file.string());
  }
  auto kept = [&](const std::string& table, const std::string& column) {
    return omittedColumns_.count({table, column}) == 0;
  };

  // A single transaction holds the schema, the rows and the extra SQL; COMMIT is the last step.
  run(db.get(), "BEGIN");
  for (const auto& table : storeTables()) {
    if (omittedTables_.count(table.name) != 0) {
      continue;
    }
    std::string create = std::string("CREATE TABLE ") + table.name + " (";
    bool first = true;
    for (const auto& column : table.columns) {
      if (kept(table.name, column.name)) {
        create += std::string(first ? " " : ", ") + column.name + " " + column.type;
        first = false;
      }
    }
    // The composite key is added only if all its columns are kept, since naming an omitted column
    // in PRIMARY KEY would make CREATE TABLE fail.
    bool wholeKey = !table.primaryKey.empty();
    for (const char* column : table.primaryKey) {
      wholeKey = wholeKey && kept(table.name, column);
    }
    if (wholeKey) {
      create += ", PRIMARY KEY (";
      for (std::size_t i = 0; i < table.primaryKey.size(); ++i) {
        create += std::string(i > 0 ? ", " : "") + table.primaryKey[i];
      }
      create += ")";
    }
    run(db.get(), create + " )");
    // Indexes on omitted columns are skipped for the same reason.
    for (const char* column : table.indexedColumns) {
      if (kept(table.name, column)) {
        run(db.get(), std::string("CREATE INDEX ") + table.name + "_" + column + "_INDEX ON " +
                          table.name + " (" + column + ")");
      }
    }
  }

  // Works on a copy so this const method can append the generated rows without changing the
  // builder.
  std::vector<Row> rows = rows_;
  // Z_MAX is the highest key addRow handed out for the entity, or 0 for an entity with no rows.
  for (const auto& entity : kEntities) {
    auto count = entityCounts_.find(entity.number);
    rows.push_back({"Z_PRIMARYKEY",
                    {{"Z_ENT", std::int64_t{entity.number}},
                     {"Z_NAME", std::string(entity.name)},
                     {"Z_SUPER", std::int64_t{0}},
                     {"Z_MAX", std::int64_t{count == entityCounts_.end() ? 0 : count->second}}}});
  }
  rows.push_back({"Z_METADATA",
                  {{"Z_VERSION", std::int64_t{1}},
                   {"Z_UUID", std::string("8C1C5F5E-5B1A-4E8D-9C1A-7E0F2D3B4A59")},
                   {"Z_PLIST", Blob{kMetadataPlist}}}});

  // Because row values sit in a map, columns are listed in name order; each gets a ? placeholder
  // bound to the matching value.
  for (const auto& row : rows) {
    if (omittedTables_.count(row.table) != 0) {
      continue;
    }
    std::string columns;
    std::string marks;
    std::vector<const Value*> values;
    for (const auto& [column, value] : row.values) {
      if (kept(row.table, column)) {
        columns += (values.empty() ? "" : ", ") + column;
        marks += values.empty() ? "?" : ", ?";
        values.push_back(&value);
      }
    }
    // A row whose every column was omitted is skipped instead of producing an INSERT with no
    // columns.
    if (values.empty()) {
      continue;
    }
    const std::string insert =
        "INSERT INTO " + row.table + " (" + columns + ") VALUES (" + marks + ")";
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db.get(), insert.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("StoreBuilder: ") + sqlite3_errmsg(db.get()) +
                               " in: " + insert);
    }
    Statement statement(prepared, &sqlite3_finalize);
    // SQLite parameters are 1-based, so value i binds at i + 1.
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      const Value& value = *values[i];
      // Dispatches on the variant's alternative; any alternative other than the four handled here
      // binds NULL. SQLITE_TRANSIENT makes SQLite copy text and blob bytes, so nothing depends on
      // them after binding.
      if (auto* number = std::get_if<std::int64_t>(&value)) {
        sqlite3_bind_int64(prepared, index, *number);
      } else if (auto* real = std::get_if<double>(&value)) {
        sqlite3_bind_double(prepared, index, *real);
      } else if (auto* text = std::get_if<std::string>(&value)) {
        sqlite3_bind_text(prepared, index, text->data(), static_cast<int>(text->size()),
                          SQLITE_TRANSIENT);
      } else if (auto* blob = std::get_if<Blob>(&value)) {
        sqlite3_bind_blob(prepared, index, blob->bytes.data(), static_cast<int>(blob->bytes.size()),
                          SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(prepared, index);
      }
    }
    // An INSERT yields no rows, so anything but SQLITE_DONE means the step failed.
    if (sqlite3_step(prepared) != SQLITE_DONE) {
      throw std::runtime_error(std::string("StoreBuilder: ") + sqlite3_errmsg(db.get()) +
                               " in: " + insert);
    }
  }
  for (const auto& statement : statements_) {
    run(db.get(), statement);
  }
  run(db.get(), "COMMIT");
  return file;
}

namespace {

// SQLite's file header before the b-tree content of page 1.
constexpr int kFileHeaderSize = 100;

// Pages are numbered from 1, so page p starts at byte (p - 1) * pageSize: page 3 of a 4096-byte
// file starts at 8192. A short read throws.
std::string readPage(std::ifstream& in, int pageSize, int page) {
  std::string bytes(static_cast<std::size_t>(pageSize), '\0');
  in.seekg(static_cast<std::streamoff>(page - 1) * pageSize);
  if (!in.read(bytes.data(), pageSize)) {
    throw std::runtime_error("cannot read page " + std::to_string(page));
  }
  return bytes;
}

// Reads size bytes most significant first: 0x01 0x02 with size 2 gives 258.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}

// Adds the leaves below a b-tree page, left to right. Interior pages (types 2 and 5) hold a
// 4-byte child page at the start of each cell and the right-most child in their header.
void collectLeaves(std::ifstream& in, int pageSize, int page, std::vector<int>& leaves) {
  // Page 1 begins with the file header, so its b-tree header sits at byte 100, while cell offsets
  // still count from the start of the page.
  const std::string bytes = readPage(in, pageSize, page);
  const std::size_t header = page == 1 ? kFileHeaderSize : 0;
  const int type = static_cast<unsigned char>(bytes.at(header));
  // Types 10 and 13 are index and table leaves.
  if (type == 10 || type == 13) {
    leaves.push_back(page);
    return;
  }
  if (type != 2 && type != 5) {
    throw std::runtime_error("page " + std::to_string(page) + " is no b-tree page");
  }
  // The cell count is at header offset 3; an interior page's cell pointers start at offset 12,
  // after the 4-byte right-most child at offset 8, which is visited last to keep left-to-right
  // order.
  const std::uint32_t cells = bigEndian(bytes, header + 3, 2);
  for (std::uint32_t i = 0; i < cells; ++i) {
    const std::uint32_t cell = bigEndian(bytes, header + 12 + 2 * i, 2);
    collectLeaves(in, pageSize, static_cast<int>(bigEndian(bytes, cell, 4)), leaves);
  }
  collectLeaves(in, pageSize, static_cast<int>(bigEndian(bytes, header + 8, 4)), leaves);
}

}  // namespace

// sqlite_master always starts at page 1; any other name is looked up by its root page, and an
// unknown name throws because the query gives no row.
StorePages pagesOf(const std::filesystem::path& file, const std::string& name) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  Database db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) {
    throw std::runtime_error("pagesOf: cannot open " + file.string());
  }
  // Runs a one-value query, binding the parameter only when non-empty; a failed prepare leaves
  // prepared null and throws like a missing row does.
  auto number = [&db](const std::string& query, const std::string& parameter) {
    sqlite3_stmt* prepared = nullptr;
    sqlite3_prepare_v2(db.get(), query.c_str(), -1, &prepared, nullptr);
    Statement statement(prepared, &sqlite3_finalize);
    if (!parameter.empty()) {
      sqlite3_bind_text(prepared, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (prepared == nullptr || sqlite3_step(prepared) != SQLITE_ROW) {
      throw std::runtime_error("pagesOf: " + query + " gave no row for " + parameter);
    }
    return sqlite3_column_int(prepared, 0);
  };
  StorePages pages;
  pages.pageSize = number("PRAGMA page_size", "");
  pages.root = name == "sqlite_master"
                   ? 1
                   : number("SELECT rootpage FROM sqlite_master WHERE name = ?", name);
  std::ifstream in(file, std::ios::binary);
  collectLeaves(in, pages.pageSize, pages.root, pages.leaves);
  return pages;
}

// Only the page size is needed from the layout. On page 1 the first 100 bytes are kept, so the
// file header stays readable and only the b-tree part is garbage.
void damagePage(const std::filesystem::path& file, int page) {
  const StorePages layout = pagesOf(file, "sqlite_master");
  const int skip = page == 1 ? kFileHeaderSize : 0;
  std::string garbage;
  // Repeats the phrase until it covers the span, then cuts it to exactly pageSize - skip bytes.
  while (garbage.size() < static_cast<std::size_t>(layout.pageSize - skip)) {
    garbage += "not a b-tree page ";
  }
  garbage.resize(static_cast<std::size_t>(layout.pageSize - skip));
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(page - 1) * layout.pageSize + skip);
  if (!out.write(garbage.data(), static_cast<std::streamsize>(garbage.size())) || !out.flush()) {
    throw std::runtime_error("damagePage: cannot write page " + std::to_string(page) + " of " +
                             file.string());
  }
}

// The offset counts from the start of the page, so on page 1 it can reach into the file header;
// count bytes are overwritten with zeros in place.
void zeroPageBytes(const std::filesystem::path& file, int page, int offset, int count) {
  const StorePages layout = pagesOf(file, "sqlite_master");
  const std::string zeros(static_cast<std::size_t>(count), '\0');
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(page - 1) * layout.pageSize + offset);
  if (!out.write(zeros.data(), static_cast<std::streamsize>(zeros.size())) || !out.flush()) {
    throw std::runtime_error("zeroPageBytes: cannot write page " + std::to_string(page) + " of " +
                             file.string());
  }
}

namespace {

// An SQLite varint at a position: its value and its length in bytes.
std::pair<std::uint64_t, std::size_t> readVarint(const std::string& bytes, std::size_t at) {
  // The first eight bytes give 7 bits each while their high bit is set, and a ninth byte gives all
  // 8 bits: 0x81 0x00 gives 128 with length 2.
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 9; ++i) {
    const auto byte = static_cast<unsigned char>(bytes.at(at + i));
    if (i == 8) {
      return {value << 8 | byte, 9};
    }
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) {
      return {value, i + 1};
    }
  }
  return {value, 9};
}

}  // namespace

// Adds one to the first value of the last entry on the index's last leaf, so 41 becomes 42.
void nameNextKeyInLastIndexEntry(const std::filesystem::path& file, const std::string& index) {
  const StorePages layout = pagesOf(file, index);
  // The leaves come in key order, so the last leaf holds the index's last entry.
  const int page = layout.leaves.back();
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes = readPage(in, layout.pageSize, page);
  }
  const auto fail = [&](const std::string& why) {
    return std::runtime_error("nameNextKeyInLastIndexEntry: " + index + " in " + file.string() +
                              ": " + why);
  };
  constexpr int kIndexLeaf = 10;
  constexpr std::uint64_t kOneByteInteger = 1;
  // Offset 0 is safe here because an index leaf is never page 1, which belongs to sqlite_master.
  if (static_cast<unsigned char>(bytes.at(0)) != kIndexLeaf) {
    throw fail("its last leaf is no index leaf page");
  }
  // An index leaf cell: the payload's size, then the record: its header's size, the serial type
  // of each value, then the values.
  const std::uint32_t cells = bigEndian(bytes, 3, 2);
  // A leaf's cell pointers start at offset 8, so the last cell's pointer is at 8 + 2 * (cells -
  // 1).
  const std::size_t cell = bigEndian(bytes, 8 + 2 * (cells - 1), 2);
  const auto payloadSize = readVarint(bytes, cell);
  const std::size_t record = cell + payloadSize.second;
  const auto headerSize = readVarint(bytes, record);
  const auto firstType = readVarint(bytes, record + headerSize.second);
  // The record header's size includes its own varint, so the first value begins headerSize bytes
  // after the record starts.
  const std::size_t value = record + headerSize.first;
  // Serial type 1 is a one-byte signed integer; requiring a byte below 127 keeps the increased
  // value within 127 and away from the negative range.
  if (firstType.first != kOneByteInteger || static_cast<unsigned char>(bytes.at(value)) >= 127) {
    throw fail("the last entry's first value is no one-byte number below 127");
  }
  // Only this single byte is written back in place; the record header and the rest of the page
  // stay as they were.
  const char next = static_cast<char>(bytes.at(value) + 1);
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(page - 1) * layout.pageSize +
            static_cast<std::streamoff>(value));
  if (!out.write(&next, 1) || !out.flush()) {
    throw fail("cannot write page " + std::to_string(page));
  }
}

}  // namespace vt::test
