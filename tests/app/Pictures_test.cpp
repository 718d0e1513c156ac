#include <gtest/gtest.h>

#include <QBitmap>
#include <QCoreApplication>
#include <QImage>
#include <filesystem>
#include <string>

#include "app/Pictures.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using vt::pictures::PictureStore;
using vt::test::TempDir;

const fs::path kShipped = fs::path(VELLUMTIDE_SOURCE_DIR) / "resources";

struct PicturePair {
  const char* picture;
  const char* mask;
};

constexpr PicturePair kPairs[] = {
    {"prefsn", "prefsm"}, {"execute", "executem"}, {"export", "exportm"}};

void copyShipped(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  fs::copy_file(kShipped / (name + ".png"), folder / (name + ".png"),
                fs::copy_options::overwrite_existing);
}

TEST(PicturesTest, EachPictureShowsExactlyWhereItsMaskIsBlack) {
  TempDir resources;
  for (const PicturePair& pair : kPairs) {
    copyShipped(resources.path(), pair.picture);
    copyShipped(resources.path(), pair.mask);
  }
  PictureStore store(resources.path());

  for (const PicturePair& pair : kPairs) {
    const QPixmap picture = store.masked(pair.picture, pair.mask);
    ASSERT_FALSE(picture.isNull()) << pair.picture;
    EXPECT_EQ(picture.size(), QSize(32, 32)) << pair.picture;
    ASSERT_TRUE(picture.hasAlpha()) << pair.picture;

    const QImage shown = picture.toImage();
    const QImage mask = store.plain(pair.mask).toImage();
    ASSERT_EQ(mask.size(), shown.size()) << pair.mask;
    int showing = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const bool black = qGray(mask.pixel(x, y)) < 128;
        ASSERT_EQ(qAlpha(shown.pixel(x, y)), black ? 255 : 0)
            << pair.picture << " at " << x << "," << y;
        showing += black ? 1 : 0;
      }
    }
    // A picture that shows something, but not its whole square.
    EXPECT_GT(showing, 200) << pair.picture;
    EXPECT_LT(showing, 32 * 32) << pair.picture;
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << pair.picture;
    EXPECT_EQ(qAlpha(shown.pixel(16, 16)), 255) << pair.picture;
  }
}

TEST(PicturesTest, AMissingFolderGivesNoPicturesAndIsTriedAgain) {
  TempDir base;
  const fs::path resources = base / "Resources";
  PictureStore store(resources);
  for (const PicturePair& pair : kPairs) {
    EXPECT_TRUE(store.masked(pair.picture, pair.mask).isNull()) << pair.picture;
    EXPECT_TRUE(store.plain(pair.mask).isNull()) << pair.mask;
  }

  copyShipped(resources, "prefsn");
  copyShipped(resources, "prefsm");
  EXPECT_FALSE(store.masked("prefsn", "prefsm").isNull()) << "the next call tries again";
  EXPECT_TRUE(store.masked("execute", "executem").isNull());
}

TEST(PicturesTest, APictureIsKeptOnceLoaded) {
  TempDir resources;
  copyShipped(resources.path(), "execute");
  copyShipped(resources.path(), "executem");
  PictureStore store(resources.path());
  const QPixmap first = store.masked("execute", "executem");
  ASSERT_FALSE(first.isNull());

  fs::remove(resources / "execute.png");
  const QPixmap again = store.masked("execute", "executem");
  EXPECT_EQ(again.cacheKey(), first.cacheKey());
}

TEST(PicturesTest, APictureWithoutItsMaskShowsWhole) {
  TempDir resources;
  copyShipped(resources.path(), "export");
  PictureStore store(resources.path());
  const QPixmap picture = store.masked("export", "exportm");
  ASSERT_FALSE(picture.isNull());
  EXPECT_FALSE(picture.hasAlpha());
}

TEST(PicturesTest, AFileThatIsNoPictureGivesNone) {
  TempDir resources;
  resources.write("prefsn.png", "not a picture");
  copyShipped(resources.path(), "prefsm");
  PictureStore store(resources.path());
  EXPECT_TRUE(store.masked("prefsn", "prefsm").isNull());
}

TEST(PicturesTest, TheProgramsPicturesComeFromResourcesBesideItsFolder) {
  // The build copies the pictures beside the test programs' folder, as beside bin/.
  EXPECT_FALSE(vt::pictures::prefsn().isNull());
  EXPECT_FALSE(vt::pictures::prefsm().isNull());
  EXPECT_FALSE(vt::pictures::execute().isNull());
  EXPECT_FALSE(vt::pictures::executem().isNull());
  EXPECT_FALSE(vt::pictures::export_().isNull());
  EXPECT_FALSE(vt::pictures::exportm().isNull());
  EXPECT_TRUE(vt::pictures::prefsn().hasAlpha());
  EXPECT_EQ(vt::pictures::prefsn().cacheKey(), vt::pictures::prefsn().cacheKey());
}

}  // namespace
