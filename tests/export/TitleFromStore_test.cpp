// A title read from a real store's titles query, as both runs read it: every column filled as the
// titles-column table says, line feeds joined only where the run asks for it, the description
// looked up only for a title with a cache entry.
#include "export/TitleFromStore.h"
#include "records/StoreError.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "export/StoreQueries.h"
#include "records/modMain.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

using Properties = std::map<std::string, std::string>;

// Every property that a column of the titles table holds, by name.
Properties propertiesOf(const MediaItem& t) {
  return {
      {"ASIN", t.ASIN},
      {"URL", t.URL},
      {"Title", t.Title},
      {"Director", t.Director},
      {"UPC", t.UPC},
      {"NumberOfItems", t.NumberOfItems},
      {"Categories", t.Categories},
      {"Features", t.Features},
      {"MediumImageURL", t.MediumImageURL},
      {"ListPrice", t.ListPrice},
      {"ReleaseDate", t.ReleaseDate},
      {"Publisher", t.Publisher},
      {"Author", t.Author},
      {"Rating", t.Rating},
      {"Comments", t.Comments},
      {"TheatricalReleaseDate", t.TheatricalReleaseDate},
      {"Stars", t.Stars},
      {"RunningTime", t.RunningTime},
      {"uuid", t.uuid},
      {"MediaType", t.MediaType},
      {"SmallImageURL", t.SmallImageURL},
      {"LargeImageURL", t.LargeImageURL},
      {"myInfoLocation", t.myInfoLocation},
      {"systemCreated", t.systemCreated},
      {"myInfoAssociatedURL", t.myInfoAssociatedURL},
      {"myInfoCondition", t.myInfoCondition},
      {"myInfoOwner", t.myInfoOwner},
      {"myInfoRating", t.myInfoRating},
      {"myInfoPlayedOrRead", t.myInfoPlayedOrRead},
      {"myInfoPurchaseDate", t.myInfoPurchaseDate},
      {"myInfoPurchasePrice", t.myInfoPurchasePrice},
      {"Description", t.Description},
      {"myInfoNotes", t.myInfoNotes},
      {"Platform", t.Platform},
      {"CurrentPrice", t.CurrentPrice},
      {"AmazonUserRating", t.AmazonUserRating},
  };
}

// A title whose every property holds text, as a reused record or a loaded row leaves it.
MediaItem staleTitle() {
  MediaItem title;
  for (const titles::Column& column : titles::columns()) {
    title.*column.property = "stale";
  }
  title.ID = 9;
  title.CoverImage = "stale";
  title.a_errormessage = "stale";
  return title;
}

class TitleFromStoreTest : public testing::Test {
 protected:
  void SetUp() override { modMain::ResetAll(); }
  void TearDown() override { modMain::ResetAll(); }

  // Opens the store as a phase does and hands each row of its titles of the type to read.
  void forEachRow(const std::string& mediaType,
                  const std::function<void(const QueryResult& row)>& read) {
    modMain::deliciousLibraryFile = store.write(dir / "Library.sqlite");
    ASSERT_TRUE(modMain::connectToDLDB());
    auto rows = store::select(store::kTitlesOfType, {mediaType});
    for (; !rows->atEnd(); rows->moveNext()) {
      read(*rows);
    }
  }

  StoreBuilder store;
  TempDir dir;
};

TEST_F(TitleFromStoreTest, EveryColumnIsFilledAsTheTableSays) {
  // Line feeds in platform and notes too, and a cover.
  StoreTitle book = duneTitle();
  book.platform = "Paper\nBack";
  book.notes = "Signed\nTwice";
  book.cover = std::string("\xFF\xD8", 2);
  const int dune = store.addTitle(book);
  // Only author, genres and features have their lines joined, and only when the run asks.
  struct Case {
    titles::LineFeeds lineFeeds;
    const char* author;
    const char* categories;
    const char* features;
  } cases[] = {
      {titles::LineFeeds::ToCommas, "Frank Herbert,Brian Herbert", "Science Fiction,Classics",
       "Hardcover,Maps"},
      {titles::LineFeeds::Kept, "Frank Herbert\nBrian Herbert", "Science Fiction\nClassics",
       "Hardcover\nMaps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.author);
    MediaItem title = staleTitle();
    forEachRow("Book",
               [&](const QueryResult& row) { store::readTitle(title, row, "Book", c.lineFeeds); });
    const Properties expected = {
        {"ASIN", "B000ASIN"},
        {"URL", ""},
        {"Title", "Dune: Deluxe"},
        {"UPC", "9780441013593"},
        {"NumberOfItems", "2"},
        {"Categories", c.categories},
        {"Features", c.features},
        {"MediumImageURL", ""},
        {"ListPrice", "12.5"},
        {"ReleaseDate", "2004-05-01"},
        {"Publisher", "Ace's"},
        {"Author", c.author},
        {"Rating", "PG"},
        {"Comments", ""},
        {"uuid", "T-DUNE"},
        {"MediaType", "Book"},
        {"SmallImageURL", ""},
        {"LargeImageURL", ""},
        {"myInfoLocation", "Study"},
        {"systemCreated", "232000000"},  // store seconds, converted when written
        {"myInfoAssociatedURL", "http://example.com/dune"},
        {"myInfoCondition", "Good"},
        {"myInfoOwner", "Me"},
        {"myInfoRating", "4"},
        {"myInfoPlayedOrRead", "1"},
        {"myInfoPurchaseDate", "2005-01-01"},
        {"myInfoPurchasePrice", "10.5"},
        {"Description", "<p>A desert planet.</p>"},
        {"myInfoNotes", "Signed\nTwice"},
        {"Platform", "Paper\nBack"},
        {"CurrentPrice", "8.25"},
        {"AmazonUserRating", "4.5"},
        // The store has nothing for these: they keep what the title held.
        {"Director", "stale"},
        {"TheatricalReleaseDate", "stale"},
        {"Stars", "stale"},
        {"RunningTime", "stale"},
    };
    EXPECT_EQ(propertiesOf(title), expected);
    EXPECT_EQ(title.CoverImage, std::to_string(*store.coverKeyOf(dune)));
    EXPECT_EQ(title.ID, 9) << "the key is not the store's to give";
    EXPECT_EQ(title.a_errormessage, "stale");
  }
}

TEST_F(TitleFromStoreTest, TitleAndDescriptionOfEachKindOfRow) {
  struct Case {
    StoreTitle title;
    const char* richTextSource;  // a second rich-text row, of this source; none when null
    const char* expectedTitle;
    const char* expectedDescription;
  } cases[] = {
      {{.title = "A1", .fullTitle = "Full", .description = "<p>Amazon</p>"},
       nullptr,
       "Full",
       "<p>Amazon</p>"},
      {{.title = "A2 short", .fullTitle = ""}, nullptr, "A2 short", ""},
      {{.title = "A3 short, no full title"}, nullptr, "A3 short, no full title", ""},
      {{.title = "A4", .description = "<p>first</p>"}, "Amazon", "A4", "<p>first</p>"},
      {{.title = "A5 only another source's text"}, "Other", "A5 only another source's text", ""},
  };
  for (const Case& c : cases) {
    const int pk = store.addTitle(c.title);
    if (c.richTextSource) {
      store.addRichText(pk, "<p>second</p>", c.richTextSource);
    }
  }
  std::vector<std::pair<std::string, std::string>> read;
  MediaItem title;
  forEachRow("Book", [&](const QueryResult& row) {
    store::readTitle(title, row, "Book", titles::LineFeeds::ToCommas);
    read.emplace_back(title.Title, title.Description);
    EXPECT_EQ(store::descriptionOf(row), title.Description);
  });
  ASSERT_EQ(read.size(), std::size(cases));
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].first, cases[i].expectedTitle);
    EXPECT_EQ(read[i].second, cases[i].expectedDescription) << cases[i].expectedTitle;
  }
}

TEST_F(TitleFromStoreTest, TheDescriptionIsLookedUpOnlyForATitleWithACacheEntry) {
  // Without its rich-text table the store answers the description query with an error, so a
  // title read without one shows that the query was not run.
  store.addTitle({.title = "A without a cache entry"});
  store.addTitle({.title = "B with one", .description = "<p>lost</p>"});
  store.omitTable("ZRICHTEXTCONTAINER");
  std::vector<std::string> read;
  forEachRow("Book", [&](const QueryResult& row) {
    MediaItem title;
    try {
      store::readTitle(title, row, "Book", titles::LineFeeds::Kept);
      read.push_back(title.Title);
    } catch (const StoreError& error) {
      read.push_back(std::string("error: ") + error.what());
    }
  });
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], "A without a cache entry");
  EXPECT_NE(read[1].find("ZRICHTEXTCONTAINER"), std::string::npos) << read[1];
}

}  // namespace
}  // namespace vt::test
