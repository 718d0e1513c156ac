/*
 * Builds small SQLite stores with the test StoreBuilder and checks that the export's own
 * statements, copied here as text, read back every value the builder put in. The first test adds
 * one full title, a bare title, two titles the title query must skip, shelves, a person and loans.
 * It then writes the file, opens it through StoreConnection and walks each statement's result. The
 * second test leaves a table and a column out of the written file and checks that only the
 * statements needing them fail. Every comparison is made on text, since each read goes through
 * QueryResult::text.
 */
#include "support/StoreBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/StoreConnection.h"
#include "support/TempDir.h"

namespace vt {
namespace {

// The titles statement that the export runs, for one media type.
std::string titlesOf(const std::string& mediaType) {
  // The media type is spliced into the SQL text rather than bound, so each type gives its own
  // statement; the tests pass only fixed type names.
  return "SELECT ZASIN as 'asin',ZASSOCIATEDURL as 'associatedURL',ZCREATORSCOMPOSITESTRING as "
         "'author',ZCONDITIONSINGULARSTRING as 'condition', ZPUBLISHDATE  as 'published', "
         "ZCREATIONDATE as 'created',ZCURRENTVALUE as 'currentvalue',ZFEATURESCOMPOSITESTRING as "
         "'features',ZFULLTITLE as 'fulltitle',ZGENRESCOMPOSITESTRING as 'genre',   "
         "ZHASEVERBEENFETCHED as 'hasexperienced',ZLOCATIONSINGULARSTRING as "
         "'location',ZNUMBEROFMEDIA as 'mediacount',ZAUDIENCERECOMMENDEDAGESINGULARSTRING as "
         "'mpaarating',  ZNETRATING  as 'netrating',ZPLATFORMSCOMPOSITESTRING as 'platform', "
         "ZOWNERSINGULARSTRING as 'owner',ZBUYPRICE as 'paid',ZPRICE as "
         "'price',ZPUBLISHERSCOMPOSITESTRING as 'publisher',ZPURCHASEDATE as 'purchasedate', "
         "ZRATING  as 'rating',ZTITLE as 'title',ZEAN as 'upc',ZUUIDSTRING as 'uuid' , ZNOTES AS "
         "'notes', ZAMAZONPERCOUNTRYCACHEENTRY1, ZCOVERIMAGE FROM ZABSTRACTAMAZONATTRIBUTESHOLDER "
         "WHERE Z_ENT=6 AND ZTYPE='" +
         mediaType + "' ORDER BY ZTITLE";
}

constexpr const char* kDescription =
    "SELECT ZHTMLSTRING FROM ZRICHTEXTCONTAINER WHERE ZAMAZONPERCOUNTRYCACHEENTRY1=? AND ZSOURCE "
    "LIKE '%Amazon%' LIMIT 1";
constexpr const char* kShelves =
    "SELECT Z_PK as 'shelfpkid', ZNAME AS 'name', ZUUIDSTRING as 'uuid' FROM ZSHELF WHERE Z_ENT = "
    "38 ORDER BY ZNAME";
constexpr const char* kShelfTitles =
    "SELECT ZABSTRACTAMAZONATTRIBUTESHOLDER.ZUUIDSTRING as 'titleuuid' FROM Z_6SHELVES inner join "
    "ZABSTRACTAMAZONATTRIBUTESHOLDER on ZABSTRACTAMAZONATTRIBUTESHOLDER.Z_PK = Z_6SHELVES.Z_6MEDIA "
    "WHERE Z_6SHELVES.Z_38SHELVES=?";
// Persons are rows of ZSHELF too, as addPerson below shows; this statement picks them out by a
// non-NULL address-book id, while kShelves keeps only Z_ENT 38 rows.
constexpr const char* kBorrowers =
    "SELECT Z_PK, ZADDRESSBOOKUNIQUEIDSTRING FROM ZSHELF WHERE ZADDRESSBOOKUNIQUEIDSTRING IS NOT "
    "NULL";
// The inner join drops a loan whose ZMEDIUM matches no title row, while kLoans below keeps it; the
// loan of medium 99 shows the difference.
constexpr const char* kLoansJoined =
    "SELECT ZLOAN.ZMEDIUM, ZLOAN.ZDUEDATE, ZABSTRACTAMAZONATTRIBUTESHOLDER.ZUUIDSTRING  FROM ZLOAN "
    "INNER JOIN ZABSTRACTAMAZONATTRIBUTESHOLDER ON "
    "ZLOAN.ZMEDIUM=ZABSTRACTAMAZONATTRIBUTESHOLDER.Z_PK"
    " WHERE ZLOAN.ZBORROWER=?";
constexpr const char* kLoans = "SELECT ZMEDIUM, ZDUEDATE  FROM ZLOAN WHERE ZBORROWER=?";
constexpr const char* kCover =
    "SELECT ZCOMPRESSEDIMAGEDATA FROM ZLAZYCOVERIMAGEDATA WHERE ZCOVERIMAGE=?";

// These are the keys titleRow reads, in the order of the title query's aliases. Several differ in
// letter case from their alias ('currentvalue' against "currentValue"), so the lookups rely on
// QueryResult matching names without regard to case. The last two have no alias and are read by
// their column names.
const char* const kTitleFields[] = {
    "asin",         "associatedURL",  "author",
    "condition",    "published",      "created",
    "currentValue", "features",       "fullTitle",
    "genre",        "hasExperienced", "location",
    "mediacount",   "mpaarating",     "netrating",
    "platform",     "owner",          "paid",
    "price",        "publisher",      "purchaseDate",
    "rating",       "title",          "upc",
    "uuid",         "notes",          "ZAMAZONPERCOUNTRYCACHEENTRY1",
    "ZCOVERIMAGE"};

// Reads only the current row, one entry per name in kTitleFields; a NULL reads as empty text, so
// an unset field shows as "".
std::map<std::string, std::string> titleRow(const QueryResult& result) {
  std::map<std::string, std::string> row;
  for (const char* field : kTitleFields) {
    row[field] = result.text(field);
  }
  return row;
}

// Collects one column from the current row to the end, moving the result forward as it goes; a
// null result, which Select gives for a failed statement, yields an empty vector.
std::vector<std::string> column(std::shared_ptr<QueryResult> result, const char* name) {
  std::vector<std::string> values;
  for (; result && !result->atEnd(); result->moveNext()) {
    values.push_back(result->text(name));
  }
  return values;
}

// The explicit length keeps all 13 bytes of the literal, including the zero bytes where a plain
// C-string constructor would stop; the cover round trip below compares every one of them.
const std::string kJpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\xFF\xD9", 13);

TEST(StoreBuilderTest, TheExportsStatementsReadEveryFieldOfABuiltStore) {
  test::TempDir dir;
  test::StoreBuilder store;
  const int dune = store.addTitle({.type = "Book",
                                   .title = "Dune",
                                   .fullTitle = "Dune (40th Anniversary Edition)",
                                   .uuid = "UUID-DUNE",
                                   .asin = "0441013597",
                                   .upc = "9780441013593",
                                   .author = "Frank Herbert\nBrian Herbert",
                                   .publisher = "Ace",
                                   .genre = "Science Fiction\nClassics",
                                   .features = "Paperback",
                                   .platform = "Print",
                                   .mpaaRating = "Adult",
                                   .mediaCount = "1",
                                   .published = "252460800",
                                   .created = 232000000.5,
                                   .price = "7.99",
                                   .currentValue = "12.50",
                                   .paid = "3",
                                   .purchaseDate = "254000000",
                                   .netRating = "4.5",
                                   .rating = "5",
                                   .hasExperienced = "1",
                                   .condition = "Good",
                                   .location = "Attic",
                                   .owner = "Me",
                                   .associatedURL = "http://example.com/dune",
                                   .notes = "signed",
                                   .description = "<p>A desert planet.</p>",
                                   .cover = kJpeg});
  // bare is the second title added; its generated UUID is checked below as the one ending in 2.
  const int bare = store.addTitle({.type = "Book", .title = "Another"});
  store.addTitle({.type = "Movie", .title = "Alien"});
  // Entity 7 keeps this row out of the Z_ENT=6 title query and out of the Z_MAX count for entity
  // 6.
  store.addTitle({.type = "Book", .title = "Not a title row", .entity = 7});
  store.addRichText(dune, "<p>Later text</p>");
  // The "Local" source fails the description query's LIKE '%Amazon%', so the bare title has no
  // description under its key 202.
  store.addRichText(bare, "<p>Typed in by hand</p>", "Local");
  const int favourites = store.addShelf("Favourites", "SHELF-1", {bare, dune});
  const int empty = store.addShelf("Empty", "SHELF-2");
  const int person = store.addPerson("AB-1:ABPerson");
  store.addLoan(person, dune, 233000000.25);
  // No title has Z_PK 99, so this loan is listed by kLoans but not by kLoansJoined.
  store.addLoan(person, 99, std::nullopt);  // a title that is not in the store

  StoreConnection db;
  db.databaseFile = store.write(dir / "Library.sqlite");
  ASSERT_TRUE(db.Connect());

  auto titles = db.Select(titlesOf("Book"));
  ASSERT_TRUE(titles) << db.errorMessage();
  // Of the four titles, "Alien" has another type and "Not a title row" another entity, which
  // leaves Dune and Another.
  EXPECT_EQ(titles->rowCount(), 2) << "only Z_ENT 6 rows of the type";
  // "Another" sorts before "Dune" under ORDER BY ZTITLE, so the first row is the bare title: every
  // field is empty except its title, its generated UUID and its own cache key.
  std::map<std::string, std::string> nulls;
  for (const char* field : kTitleFields) {
    nulls[field] = "";
  }
  nulls["title"] = "Another";
  nulls["uuid"] = store.uuidOf(bare);
  nulls["ZAMAZONPERCOUNTRYCACHEENTRY1"] = "202";
  EXPECT_EQ(titleRow(*titles), nulls) << "sorted by ZTITLE; unset fields are NULL";
  // The second title added gets the generated UUID that ends in 2.
  EXPECT_EQ(store.uuidOf(bare), "00000000-0000-4000-8000-000000000002");
  titles->moveNext();
  // Values come back in SQLite's text form: the current value given as "12.50" reads as "12.5",
  // and the created time 232000000.5 keeps its fraction.
  const std::map<std::string, std::string> full = {
      {"asin", "0441013597"},
      {"associatedURL", "http://example.com/dune"},
      {"author", "Frank Herbert\nBrian Herbert"},
      {"condition", "Good"},
      {"published", "252460800"},
      {"created", "232000000.5"},
      {"currentValue", "12.5"},
      {"features", "Paperback"},
      {"fullTitle", "Dune (40th Anniversary Edition)"},
      {"genre", "Science Fiction\nClassics"},
      {"hasExperienced", "1"},
      {"location", "Attic"},
      {"mediacount", "1"},
      {"mpaarating", "Adult"},
      {"netrating", "4.5"},
      {"platform", "Print"},
      {"owner", "Me"},
      {"paid", "3"},
      {"price", "7.99"},
      {"publisher", "Ace"},
      {"purchaseDate", "254000000"},
      {"rating", "5"},
      {"title", "Dune"},
      {"upc", "9780441013593"},
      {"uuid", "UUID-DUNE"},
      {"notes", "signed"},
      {"ZAMAZONPERCOUNTRYCACHEENTRY1", "201"},
      {"ZCOVERIMAGE", "101"},
  };
  EXPECT_EQ(titleRow(*titles), full);

  // Key 201 is Dune's cache entry; both of its rich texts match, and the test expects LIMIT 1 to
  // return the first one added.
  EXPECT_EQ(column(db.Select(kDescription, {"201"}), "ZHTMLSTRING"),
            std::vector<std::string>{"<p>A desert planet.</p>"});
  EXPECT_EQ(column(db.Select(kDescription, {"202"}), "ZHTMLSTRING"), std::vector<std::string>{});

  auto shelves = db.Select(kShelves);
  ASSERT_TRUE(shelves);
  // The person's row is in ZSHELF but is not Z_ENT 38, which leaves "Empty" and "Favourites";
  // sorted by ZNAME, "Empty" comes first.
  EXPECT_EQ(shelves->rowCount(), 2) << "persons are not shelves";
  EXPECT_EQ(shelves->text("name"), "Empty");
  EXPECT_EQ(shelves->text("shelfpkid"), std::to_string(empty));
  shelves->moveNext();
  EXPECT_EQ(shelves->text("uuid"), "SHELF-1");
  // The titles of "Favourites" come back in the order they were given to addShelf.
  EXPECT_EQ(column(db.Select(kShelfTitles, {std::to_string(favourites)}), "titleuuid"),
            (std::vector<std::string>{store.uuidOf(bare), "UUID-DUNE"}));

  auto borrowers = db.Select(kBorrowers);
  ASSERT_TRUE(borrowers);
  EXPECT_EQ(borrowers->rowCount(), 1);
  EXPECT_EQ(borrowers->text("Z_PK"), std::to_string(person));
  EXPECT_EQ(borrowers->text("ZADDRESSBOOKUNIQUEIDSTRING"), "AB-1:ABPerson");

  auto joined = db.Select(kLoansJoined, {std::to_string(person)});
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->rowCount(), 1) << "the loan of a missing title drops out of the join";
  EXPECT_EQ(joined->text("ZDUEDATE"), "233000000.25");
  EXPECT_EQ(joined->text("ZUUIDSTRING"), "UUID-DUNE");
  // Without the join both loans appear: Dune is Z_PK 1, and 99 is the missing title.
  EXPECT_EQ(column(db.Select(kLoans, {std::to_string(person)}), "ZMEDIUM"),
            (std::vector<std::string>{"1", "99"}));

  EXPECT_EQ(column(db.Select(kCover, {"101"}), "ZCOMPRESSEDIMAGEDATA"),
            std::vector<std::string>{kJpeg});

  // Z_MAX for entity 6 is 3, one for each Z_ENT 6 title; the entity 7 row is not counted.
  EXPECT_EQ(column(db.Select("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_ENT = 6"), "Z_MAX"),
            std::vector<std::string>{"3"});
  EXPECT_EQ(column(db.Select("SELECT COUNT(*) AS n FROM Z_METADATA"), "n"),
            std::vector<std::string>{"1"});
}

TEST(StoreBuilderTest, ALeftOutTableOrColumnFailsTheStatementsThatNeedIt) {
  test::TempDir dir;
  test::StoreBuilder store;
  store.addTitle({.type = "Book", .title = "Dune", .notes = "signed"});
  store.addShelf("Favourites", "SHELF-1", {1});
  // ZLOAN is left out of the written file as a whole, and ZNOTES only out of the title table;
  // every other table and column is still written.
  store.omitTable("ZLOAN");
  store.omitColumn("ZABSTRACTAMAZONATTRIBUTESHOLDER", "ZNOTES");
  // Omitted names are checked against the builder's own tables, so a misspelt name throws instead
  // of leaving nothing out.
  EXPECT_THROW(store.omitTable("ZLOANS"), std::logic_error) << "a typo fails the test";

  StoreConnection db;
  db.databaseFile = store.write(dir / "Library.sqlite");
  ASSERT_TRUE(db.Connect());
  // The title query names ZNOTES, so the whole statement fails and errorMessage carries SQLite's
  // text.
  EXPECT_EQ(db.Select(titlesOf("Book")), nullptr);
  EXPECT_EQ(db.errorMessage(), "no such column: ZNOTES");
  EXPECT_EQ(db.Select(kLoans, {"1"}), nullptr);
  // The shelf tables are untouched, so this statement still finds the one title, whose generated
  // UUID ends in 1.
  EXPECT_EQ(column(db.Select(kShelfTitles, {"1"}), "titleuuid"),
            std::vector<std::string>{"00000000-0000-4000-8000-000000000001"});
}

}  // namespace
}  // namespace vt
