/*
 * Loads the toolbar pictures from the resources folder and keeps them in a store owned by the
 * running application. The store sits in a child object found by name and made on first use, so it
 * goes when the application goes. masked checks the kept pictures first, then opens the picture,
 * takes its mask through plain (so the mask is kept too) and applies it.
 */
#include "app/Pictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QImage>
#include <algorithm>

#include "platform/Errors.h"
#include "platform/Folders.h"

namespace vt::pictures {

namespace {

// A mask pixel shows its picture's pixel when it is dark. The mask is laid over the picture from
// its top-left corner, unscaled; whatever of the picture it does not cover stays visible.
QBitmap maskBits(const QPixmap& picture, const QPixmap& maskPicture) {
  // Colour 1 is black, the shown value; filling with 1 leaves visible any part of the picture
  // outside the mask, e.g. the right and bottom strips of a 32×32 picture under a 16×16 mask.
  QImage bits(picture.size(), QImage::Format_Mono);
  bits.setColorCount(2);
  bits.setColor(0, qRgb(255, 255, 255));
  bits.setColor(1, qRgb(0, 0, 0));
  bits.fill(1);
  const QImage mask = maskPicture.toImage();
  const int width = std::min(bits.width(), mask.width());
  const int height = std::min(bits.height(), mask.height());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A mask pixel of grey 127 shows the picture's pixel; one of grey 128 hides it.
      bits.setPixel(x, y, qGray(mask.pixel(x, y)) < 128 ? 1 : 0);
    }
  }
  return QBitmap::fromImage(bits);
}

// The program's store belongs to the application object, so it goes when the application goes.
class ProgramPictures : public QObject {
 public:
  explicit ProgramPictures(QObject* application)
      : QObject(application), store(Folders::resources()) {
    setObjectName(kName);
  }

  static PictureStore& of(QObject& application) {
    // Only direct children of the application are searched, by object name.
    auto* found = application.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
    if (found == nullptr) {
      found = new ProgramPictures(&application);
    }
    // If another child has this name but is no ProgramPictures, the reference cast throws
    // std::bad_cast.
    return dynamic_cast<ProgramPictures&>(*found).store;
  }

  PictureStore store;

 private:
  static constexpr const char* kName = "vtToolbarPictures";
};

PictureStore& programStore() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) {
    throw AbsentObjectError("The toolbar pictures need the running application");
  }
  return ProgramPictures::of(*application);
}

}  // namespace

PictureStore::PictureStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

QPixmap PictureStore::open(const std::string& name) const {
  QPixmap picture;
  // The name gets ".png" and is looked up in the store's folder.
  const std::filesystem::path file = folder_ / (name + ".png");
  picture.load(QString::fromStdString(file.string()));
  return picture;
}

QPixmap PictureStore::plain(const std::string& name) {
  if (auto kept = kept_.find(name); kept != kept_.end()) {
    return kept->second;
  }
  QPixmap picture = open(name);
  // A picture that failed to load is not kept, so the next call tries the file again.
  if (!picture.isNull()) {
    kept_.emplace(name, picture);
  }
  return picture;
}

QPixmap PictureStore::masked(const std::string& name, const std::string& maskName) {
  if (auto kept = kept_.find(name); kept != kept_.end()) {
    return kept->second;
  }
  QPixmap picture = open(name);
  if (picture.isNull()) {
    return picture;
  }
  if (const QPixmap mask = plain(maskName); !mask.isNull()) {
    picture.setMask(maskBits(picture, mask));
  }
  // The result is kept even when no mask could be opened, so it stays opaque on later calls.
  kept_.emplace(name, picture);
  return picture;
}

QPixmap prefsn() {
  return programStore().masked("prefsn", "prefsm");
}
QPixmap prefsm() {
  return programStore().plain("prefsm");
}
QPixmap execute() {
  return programStore().masked("execute", "executem");
}
QPixmap executem() {
  return programStore().plain("executem");
}
QPixmap export_() {
  return programStore().masked("export", "exportm");
}
QPixmap exportm() {
  return programStore().plain("exportm");
}

}  // namespace vt::pictures
