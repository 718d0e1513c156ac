#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace vt::test {

// Builds a Delicious Library 2 store for a test: a real SQLite file laid out as Core Data lays
// it out (Z_PK, Z_ENT, Z_OPT on every entity table, Z_PRIMARYKEY, Z_METADATA, Core Data's column
// types, dates as REAL seconds since 2001-01-01 00:00:00 GMT, images as BLOBs).
//
//   StoreBuilder store;
//   int dune = store.addTitle({.type = "Book", .title = "Dune", .author = "Frank Herbert",
//                              .created = 232000000.0, .cover = std::string("\xFF\xD8...", n)});
//   int shelf = store.addShelf("Favourites", "SHELF-1", {dune});
//   int friendPk = store.addPerson("ABCD-1234:ABPerson");
//   store.addLoan(friendPk, dune, 233000000.0);
//   auto file = store.write(dir / "Library.sqlite");
//
// Everything is kept in memory until write(), so a table or column can be left out at any time
// before it (for tests of a store that is not what the program expects).

// Core Data's entity numbers of the rows that the builder writes. The program relies on 6
// (titles) and 38 (shelves); the others only have to differ from those.
inline constexpr int kTitleEntity = 6;
inline constexpr int kCoverImageDataEntity = 20;
inline constexpr int kLoanEntity = 22;
inline constexpr int kPersonEntity = 30;
inline constexpr int kRichTextEntity = 36;
inline constexpr int kShelfEntity = 38;

// One title row of ZABSTRACTAMAZONATTRIBUTESHOLDER. Whatever is left unset is NULL, as in a real
// store. Values go into columns of Core Data's declared types, and SQLite's column affinity does
// to them what it does in a real store: numeric text in a date, price or count column is stored
// as a number and read back in SQLite's text form ("12.50" reads "12.5"), and a whole number in
// a TIMESTAMP or DECIMAL column reads without a fraction (233000000.0 reads "233000000").
// Designated initialisers must keep the order of the members.
struct StoreTitle {
  std::string type = "Book";                    // ZTYPE: "Book", "Music", "Movie", "VideoGame" ...
  std::optional<std::string> title{};           // ZTITLE, the short title (the sort key)
  std::optional<std::string> fullTitle{};       // ZFULLTITLE
  std::optional<std::string> uuid{};            // ZUUIDSTRING; unset: uuidOf(pk), made up
  std::optional<std::string> asin{};            // ZASIN
  std::optional<std::string> upc{};             // ZEAN
  std::optional<std::string> author{};          // ZCREATORSCOMPOSITESTRING, one name per line
  std::optional<std::string> publisher{};       // ZPUBLISHERSCOMPOSITESTRING
  std::optional<std::string> genre{};           // ZGENRESCOMPOSITESTRING
  std::optional<std::string> features{};        // ZFEATURESCOMPOSITESTRING
  std::optional<std::string> platform{};        // ZPLATFORMSCOMPOSITESTRING
  std::optional<std::string> mpaaRating{};      // ZAUDIENCERECOMMENDEDAGESINGULARSTRING
  std::optional<std::string> mediaCount{};      // ZNUMBEROFMEDIA (INTEGER)
  std::optional<std::string> published{};       // ZPUBLISHDATE (TIMESTAMP)
  std::optional<double> created{};              // ZCREATIONDATE (TIMESTAMP)
  std::optional<std::string> price{};           // ZPRICE (DECIMAL)
  std::optional<std::string> currentValue{};    // ZCURRENTVALUE (DECIMAL)
  std::optional<std::string> paid{};            // ZBUYPRICE (DECIMAL)
  std::optional<std::string> purchaseDate{};    // ZPURCHASEDATE (TIMESTAMP)
  std::optional<std::string> netRating{};       // ZNETRATING (FLOAT)
  std::optional<std::string> rating{};          // ZRATING (INTEGER), the owner's rating
  std::optional<std::string> hasExperienced{};  // ZHASEVERBEENFETCHED (INTEGER)
  std::optional<std::string> condition{};       // ZCONDITIONSINGULARSTRING
  std::optional<std::string> location{};        // ZLOCATIONSINGULARSTRING
  std::optional<std::string> owner{};           // ZOWNERSINGULARSTRING
  std::optional<std::string> associatedURL{};   // ZASSOCIATEDURL
  std::optional<std::string> notes{};           // ZNOTES
  std::optional<std::string> description{};     // a ZRICHTEXTCONTAINER row from "Amazon"
  std::optional<std::string> cover{};           // the image bytes: a ZLAZYCOVERIMAGEDATA row
  std::optional<std::int64_t> coverKey{};       // ZCOVERIMAGE without a data row (cover unset)
  int entity = kTitleEntity;                    // Z_ENT
};

// The book "Dune" (UUID "T-DUNE") with every column of a title filled but the cover, line feeds
// in author, genres and features: what tests of the whole titles row read.
StoreTitle duneTitle();

class StoreBuilder {
 public:
  StoreBuilder() = default;

  // Adds a title and returns its Z_PK (1, 2, 3 ... in the order added).
  int addTitle(const StoreTitle& title);
  // The UUID of a title: the one given, or the one made up for it.
  std::string uuidOf(int titlePk) const;
  // The ZCOVERIMAGE key of a title (its cover), or nothing.
  std::optional<std::int64_t> coverKeyOf(int titlePk) const;

  // Adds a cover-image data row and returns its ZCOVERIMAGE key. Keys count from 101, so a
  // test never mistakes one for a title's Z_PK. No bytes: the column is NULL.
  std::int64_t addCover(std::optional<std::string> bytes);
  // Adds a rich-text row to the title's Amazon cache entry (giving the title one, keyed from
  // 201, when it has none). Rows are returned in the order added.
  void addRichText(int titlePk, std::optional<std::string> html, std::string source = "Amazon");

  // A shelf (Z_ENT 38) with its titles in the given order; returns its Z_PK in ZSHELF.
  int addShelf(std::string name, std::string uuid, std::vector<int> titlePks = {});
  // A person of the address book (a row of ZSHELF with ZADDRESSBOOKUNIQUEIDSTRING); returns
  // its Z_PK in ZSHELF.
  int addPerson(std::string addressBookUniqueId);
  // A loan of a title to a person; the due date as seconds since 2001. Returns its Z_PK.
  int addLoan(int personPk, int titlePk, std::optional<double> dueDate);

  // Leaves a table, or one column of a table, out of the written file.
  void omitTable(const std::string& table);
  void omitColumn(const std::string& table, const std::string& column);
  // A statement run on the file after the rows are in (for anything the calls above lack).
  void sql(std::string statement);

  // Writes the store into a new file (replacing one of that name) and returns its path. A
  // failure throws std::runtime_error.
  std::filesystem::path write(const std::filesystem::path& file) const;

 private:
  struct Blob {
    std::string bytes;
  };
  using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
  struct Row {
    std::string table;
    std::map<std::string, Value> values;
  };

  int addRow(const std::string& table, int entity, std::map<std::string, Value> values);
  Row& titleRow(int titlePk);
  const Row& titleRow(int titlePk) const;

  std::vector<Row> rows_;
  std::map<std::string, int> lastPk_;  // per table
  std::map<int, std::size_t> titleRows_;
  std::map<int, int> entityCounts_;
  std::int64_t nextCoverKey_ = 101;
  std::int64_t nextCacheEntry_ = 201;
  std::set<std::string> omittedTables_;
  std::set<std::pair<std::string, std::string>> omittedColumns_;
  std::vector<std::string> statements_;
};

// Where a table or index (a b-tree, by its name in sqlite_master) lies in an SQLite file: the
// page size, the root page, and the leaf pages in key order (only the root when it fits one
// page). Read from sqlite_master.rootpage, PRAGMA page_size and the interior pages themselves.
struct StorePages {
  int pageSize = 0;
  int root = 0;
  std::vector<int> leaves;
};
StorePages pagesOf(const std::filesystem::path& file, const std::string& name);

// Overwrites one page of an SQLite file with bytes that are no b-tree page, as a damaged disk
// would leave it; page 1 keeps its 100-byte file header, so the file still opens as SQLite. A
// failure throws std::runtime_error.
void damagePage(const std::filesystem::path& file, int page);

// Overwrites count bytes of a page with zeros, from the offset within the page on: a smaller
// damage than damagePage's, which can leave every query running and hide rows without an error.
// A failure throws std::runtime_error.
void zeroPageBytes(const std::filesystem::path& file, int page, int offset, int count);

// Adds one to the first value of an index's last entry, a small whole number such as a borrower's
// or shelf's key, in place: the entry then names the next key while its row keeps the old one.
// Every page stays a sound b-tree page, so only a check of the index against its table sees it;
// a query through the index misses the row, or finds it under the other key. A failure (the value
// is no one-byte number) throws std::runtime_error.
void nameNextKeyInLastIndexEntry(const std::filesystem::path& file, const std::string& index);

}  // namespace vt::test
