#pragma once

#include <QPixmap>
#include <filesystem>
#include <map>
#include <string>

// The toolbar pictures of the main window. Each ships as a PNG file in the application's
// resources folder, together with a mask: a second picture whose black pixels mark what shows.
namespace vt::pictures {

// Pictures loaded from one folder the first time they are asked for, then kept. A picture that
// cannot be opened gives a null pixmap and is tried again on the next call.
class PictureStore {
 public:
  explicit PictureStore(std::filesystem::path folder);

  // "<name>.png" as stored (used for the masks themselves).
  QPixmap plain(const std::string& name);
  // "<name>.png" with the picture "<maskName>.png" as its transparency; without the mask
  // picture it stays wholly opaque.
  QPixmap masked(const std::string& name, const std::string& maskName);

 private:
  QPixmap open(const std::string& name) const;

  std::filesystem::path folder_;
  std::map<std::string, QPixmap> kept_;
};

// The program's pictures, from the resources folder (vt::Folders::resources()), kept for as long as
// the application object lives. `export` is a keyword, hence `export_`.
QPixmap prefsn();    // Save Settings
QPixmap prefsm();    // its mask
QPixmap execute();   // Export to DB
QPixmap executem();  // its mask
QPixmap export_();   // Make Script
QPixmap exportm();   // its mask

}  // namespace vt::pictures
