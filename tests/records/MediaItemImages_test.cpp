/*
 * These tests copy a title's cover bytes out of a generated store file into a folder under
 * modMain::ImageExportDir named by the record's MediaType. The numeric key in CoverImage selects
 * the cover row, and the file is named "<ID>.jpg" or "<uuid>.jpg". The fixture builds a store with
 * two covered titles and two bare cover rows. open() then writes that store to disk, connects
 * through modMain and creates the image folder, so any change to the builder must come before
 * open(). A missing cover gives a successful outcome and writes nothing. An unwritable target
 * gives a failed outcome with a reason. Store faults, an absent connection or folder, and names
 * that would leave the folder all throw.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/Errors.h"
#include "records/MediaItem.h"
#include "records/StoreConnection.h"
#include "records/modMain.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Two different byte strings stand in as covers. The explicit lengths keep the embedded zero
// bytes, where a plain C-string constructor would stop.
const std::string kJpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x02\x00\xFF\xD9", 17);
const std::string kPng("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);

// Collects the names of the entries directly inside a folder, so tests can compare folder contents
// as sets regardless of iteration order.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A store with covers, opened as an export phase opens it, and an empty image folder.
class CoverImageTest : public testing::Test {
 protected:
  // ResetAll clears modMain's shared globals before and after each test, so a connection or folder
  // set by one test cannot carry over into the next.
  void SetUp() override {
    modMain::ResetAll();
    dune_ = store_.addTitle({.type = "Book", .title = "Dune", .uuid = "UUID-DUNE", .cover = kJpeg});
    alien_ =
        store_.addTitle({.type = "Movie", .title = "Alien", .uuid = "UUID-ALIEN", .cover = kPng});
    // Cover rows that belong to no title, one holding zero-length bytes and one holding NULL, so a
    // key to each can be tried as "no image".
    emptyCover_ = store_.addCover(std::string());
    nullCover_ = store_.addCover(std::nullopt);
  }
  void TearDown() override { modMain::ResetAll(); }

  // Writes the built store to Library.sqlite in the temporary folder and then connects to it, so
  // builder changes made before this call are in the file.
  void open() {
    modMain::deliciousLibraryFile = store_.write(dir_ / "Library.sqlite");
    ASSERT_TRUE(modMain::connectToDLDB());
    fs::create_directory(images_);
    modMain::ImageExportDir = images_;
  }

  // A record as the exports fill it before copying a cover.
  MediaItem item(int titlePk, const std::string& mediaType, std::int32_t id) const {
    MediaItem item;
    item.ID = id;
    item.uuid = store_.uuidOf(titlePk);
    item.MediaType = mediaType;
    // CoverImage holds the cover key as decimal text, the form the copy methods read. The
    // dereference relies on the title having a cover, which is true for both titles built in
    // SetUp.
    item.CoverImage = std::to_string(*store_.coverKeyOf(titlePk));
    return item;
  }

  // Members are initialized in declaration order, so dir_ must come before images_, which is built
  // from it.
  test::TempDir dir_;
  fs::path images_ = dir_ / "images";
  test::StoreBuilder store_;
  int dune_ = 0;
  int alien_ = 0;
  std::int64_t emptyCover_ = 0;
  std::int64_t nullCover_ = 0;
};

// CopyImage names the file by ID (42 gives "42.jpg") and CopyImageUUID names it by uuid. Both
// write into a folder named by MediaType and use ".jpg" whatever the bytes are.
TEST_F(CoverImageTest, WritesTheBytesUnchangedNamedByKeyOrByUuid) {
  open();
  MediaItem book = item(dune_, "Book", 42);
  book.CopyImage();
  EXPECT_EQ(namesIn(images_), std::set<std::string>{"Book"});
  EXPECT_EQ(test::readFile(images_ / "Book" / "42.jpg"), kJpeg);
  // A marker placed in Book before the second copy shows that the copy reuses the existing folder
  // instead of replacing it.
  dir_.write("images/Book/marker", "");

  book.CopyImageUUID();
  EXPECT_EQ(test::readFile(images_ / "Book" / "UUID-DUNE.jpg"), kJpeg);
  EXPECT_EQ(namesIn(images_ / "Book"), (std::set<std::string>{"42.jpg", "UUID-DUNE.jpg", "marker"}))
      << "the sub-folder is made once and then reused";

  MediaItem movie = item(alien_, "Movie", 7);
  movie.CopyImage();
  EXPECT_EQ(test::readFile(images_ / "Movie" / "7.jpg"), kPng) << "not JPEG, still copied as is";
  EXPECT_EQ(namesIn(images_), (std::set<std::string>{"Book", "Movie"}));
}

// The 5000-byte files are longer than the cover. A write that did not truncate would leave
// trailing 'o' bytes, and the comparisons below would fail.
TEST_F(CoverImageTest, AnOlderLargerFileIsReplacedByExactlyTheNewBytes) {
  open();
  fs::create_directory(images_ / "Book");
  const std::string old(5000, 'o');
  dir_.write("images/Book/42.jpg", old);
  dir_.write("images/Book/UUID-DUNE.jpg", old);

  MediaItem book = item(dune_, "Book", 42);
  book.CopyImage();
  book.CopyImageUUID();
  EXPECT_EQ(test::readFile(images_ / "Book" / "42.jpg"), kJpeg);
  EXPECT_EQ(test::readFile(images_ / "Book" / "UUID-DUNE.jpg"), kJpeg);
  EXPECT_EQ(namesIn(images_ / "Book"), (std::set<std::string>{"42.jpg", "UUID-DUNE.jpg"}))
      << "nothing left over from the write";
}

// Each case changes only CoverImage. Every case must return ok, write no file and create no
// MediaType folder.
TEST_F(CoverImageTest, NoImageWritesNothingAndMakesNoFolder) {
  open();
  struct Case {
    const char* what;
    std::string coverImage;
  } cases[] = {
      {"no row for the key", "999"},
      {"a row with empty bytes", std::to_string(emptyCover_)},
      {"a row with NULL bytes", std::to_string(nullCover_)},
      {"no cover key", ""},
      {"a key that is no number", "abc"},
  };
  // The same images_ folder is checked after every case, so a folder left by an earlier case would
  // fail all later ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MediaItem book = item(dune_, "Book", 42);
    book.CoverImage = c.coverImage;
    EXPECT_TRUE(book.CopyImage().ok()) << "no cover is no failure";
    EXPECT_TRUE(book.CopyImageUUID().ok());
    EXPECT_TRUE(namesIn(images_).empty());
  }
}

// Covers are asked for but the store has no table of them: not a store the export can read.
TEST_F(CoverImageTest, AStoreWithoutTheImageTableIsAnErrorNamingTheFileAndTable) {
  // omitTable has to come before open(), because open() writes the store file.
  store_.omitTable("ZLAZYCOVERIMAGEDATA");
  open();
  try {
    item(dune_, "Book", 42).CopyImage();
    ADD_FAILURE() << "the copy ended without an error";
  } catch (const StoreError& error) {
    const std::string message = error.what();
    // The message must carry both the store file's path and the database's own text naming the
    // missing table.
    EXPECT_NE(message.find((dir_ / "Library.sqlite").string()), std::string::npos) << message;
    EXPECT_NE(message.find("no such table: ZLAZYCOVERIMAGEDATA"), std::string::npos) << message;
  }
  EXPECT_TRUE(namesIn(images_).empty());
}

// Unlike a missing table or row, a page of the image data or its index that cannot be read is
// an error: the image is not taken for missing.
TEST_F(CoverImageTest, AnImagePageThatCannotBeReadIsAnErrorAndWritesNothing) {
  // Each pass damages the root page of one b-tree, first the image table and then its index, on a
  // fresh copy of the store, and reconnects to that copy.
  for (const char* btree : {"ZLAZYCOVERIMAGEDATA", "ZLAZYCOVERIMAGEDATA_ZCOVERIMAGE_INDEX"}) {
    SCOPED_TRACE(btree);
    const fs::path file = store_.write(dir_ / "Damaged.sqlite");
    test::damagePage(file, test::pagesOf(file, btree).root);
    modMain::deliciousLibraryFile = file;
    ASSERT_TRUE(modMain::connectToDLDB());
    fs::create_directories(images_);
    modMain::ImageExportDir = images_;

    MediaItem book = item(dune_, "Book", 42);
    // Loops over member-function pointers so that both copy methods face the same damaged store.
    // Each must throw StoreReadError, and the message must name the file.
    for (WriteOutcome (MediaItem::*copy)() : {&MediaItem::CopyImage, &MediaItem::CopyImageUUID}) {
      try {
        (book.*copy)();
        ADD_FAILURE() << "the copy ended without an error";
      } catch (const StoreReadError& error) {
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
      }
    }
    // Neither method may leave a folder or file behind when the read fails.
    EXPECT_TRUE(namesIn(images_).empty());
  }
}

// The caller goes on past such a cover; the outcome tells it why the cover is missing.
TEST_F(CoverImageTest, ATargetThatCannotBeWrittenIsLeftAloneAndSaysWhy) {
  open();
  // A folder where the image file should go, and a file where the Movie folder should go, make the
  // write fail in two different ways.
  fs::create_directories(images_ / "Book" / "42.jpg");  // a folder where the file should go
  dir_.write("images/Movie", "a file where the sub-folder should go");

  WriteOutcome written = item(dune_, "Book", 42).CopyImage();
  EXPECT_FALSE(written.ok());
  // reason() carries the system's error text. Here it is "Is a directory", because 42.jpg is a
  // folder.
  EXPECT_EQ(written.reason(), "Is a directory");
  EXPECT_TRUE(fs::is_directory(images_ / "Book" / "42.jpg"));
  EXPECT_EQ(namesIn(images_ / "Book"), std::set<std::string>{"42.jpg"}) << "no stray file";

  written = item(alien_, "Movie", 7).CopyImage();
  EXPECT_EQ(written.reason(), "Not a directory");
  EXPECT_TRUE(fs::is_regular_file(images_ / "Movie"));

  // A parent folder that does not exist is not created. The copy reports the failure instead.
  modMain::ImageExportDir = dir_ / "missing";
  written = item(dune_, "Book", 42).CopyImageUUID();
  EXPECT_EQ(written.reason(), "No such file or directory");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// With no ImageExportDir, AbsentObjectError is thrown only once an image has been found. With no
// connection, it is thrown by either method.
TEST_F(CoverImageTest, AbsentConnectionOrFolderIsUseOfAnAbsentObject) {
  open();
  modMain::ImageExportDir.reset();
  EXPECT_THROW(item(dune_, "Book", 42).CopyImage(), AbsentObjectError);
  MediaItem noImage = item(dune_, "Book", 42);
  noImage.CoverImage = "999";
  // Key 999 has no row, so the copy returns before it ever needs the folder.
  EXPECT_NO_THROW(noImage.CopyImage()) << "the folder is looked at only when there is an image";

  modMain::ImageExportDir = images_;
  modMain::deliciousSQLLiteDB.reset();
  EXPECT_THROW(item(dune_, "Book", 42).CopyImageUUID(), AbsentObjectError);
  EXPECT_TRUE(namesIn(images_).empty());
}

// The uuid becomes the file name and MediaType the folder name, and both are checked. After the
// refused uuid, the Book folder exists but holds no file.
TEST_F(CoverImageTest, ANameThatWouldLeaveItsFolderIsRefused) {
  open();
  MediaItem book = item(dune_, "Book", 42);
  book.uuid = "../escaped";
  EXPECT_THROW(book.CopyImageUUID(), UnusableFileNameError);
  EXPECT_EQ(namesIn(images_), std::set<std::string>{"Book"});
  EXPECT_TRUE(namesIn(images_ / "Book").empty());

  // Each media type would name the images folder itself, its parent, or a path that climbs out of
  // it, and each must be refused.
  for (const char* mediaType : {"..", ".", "", "Book/../.."}) {
    SCOPED_TRACE(mediaType);
    book.uuid = "UUID-DUNE";
    book.MediaType = mediaType;
    EXPECT_THROW(book.CopyImage(), UnusableFileNameError);
  }
  // The temporary folder still holds only the store and the images folder, so nothing was written
  // outside the images folder.
  EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"Library.sqlite", "images"}));
  EXPECT_EQ(namesIn(images_), std::set<std::string>{"Book"});
  EXPECT_TRUE(namesIn(images_ / "Book").empty());
}

}  // namespace
}  // namespace vt
