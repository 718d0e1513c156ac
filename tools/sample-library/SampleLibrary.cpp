// Sets up the demonstration of ./run.sh for one user (HOME and the XDG folders as exported):
//
//   vellumtide_sample_library <folder for the store and covers> <database name>
//
// - a Delicious Library 2 store with a few titles of several media types, each with a cover, a
//   shelf, and a borrower with a loan;
// - the borrower's card in the user's address book ($XDG_DATA_HOME/contacts);
// - the settings file in the user's preferences folder, pointing at the store, an image folder
//   and the private MariaDB server (VT_TEST_MYSQL_HOST, _PORT, _USER, _PASSWORD);
// - the database with its five tables, made by the program's own connection step answering Yes
//   to its questions, as a first Export to DB in the window would, so that the unattended
//   `vellumtide --cmd` that follows has nothing to ask.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/App.h"
#include "app/Window1.h"
#include "platform/Folders.h"
#include "platform/ScriptedDialogs.h"
#include "plist/plist.h"
#include "records/modMain.h"
#include "support/StoreBuilder.h"

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A small JPEG cover: a coloured card with the title's initial.
std::string cover(const QColor& colour, const QString& letter) {
  QImage image(60, 90, QImage::Format_RGB32);
  image.fill(colour);
  QPainter painter(&image);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(40);
  painter.setFont(font);
  painter.drawText(image.rect(), Qt::AlignCenter, letter);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPG")) {
    image.save(&buffer, "PNG");
  }
  return bytes.toStdString();
}

fs::path writeStore(const fs::path& folder) {
  vt::test::StoreBuilder store;
  const int dune = store.addTitle({.type = "Book",
                                   .title = "Dune",
                                   .fullTitle = "Dune (40th Anniversary Edition)",
                                   .asin = "0441172717",
                                   .author = "Frank Herbert",
                                   .publisher = "Ace",
                                   .genre = "Science Fiction\nClassics",
                                   .created = 250000000.0,
                                   .notes = "Signed copy",
                                   .description = "<p>Set on the desert planet Arrakis.</p>",
                                   .cover = cover(QColor(0xC0, 0x80, 0x30), "D")});
  const int hobbit = store.addTitle({.type = "Book",
                                     .title = "The Hobbit",
                                     .author = "J. R. R. Tolkien",
                                     .publisher = "Houghton Mifflin",
                                     .created = 251000000.0,
                                     .cover = cover(QColor(0x30, 0x70, 0x30), "H")});
  store.addTitle({.type = "Movie",
                  .title = "Metropolis",
                  .author = "Fritz Lang",
                  .mpaaRating = "NR",
                  .created = 252000000.0,
                  .cover = cover(QColor(0x40, 0x40, 0x60), "M")});
  const int blue = store.addTitle({.type = "Music",
                                   .title = "Kind of Blue",
                                   .author = "Miles Davis",
                                   .publisher = "Columbia",
                                   .created = 253000000.0,
                                   .cover = cover(QColor(0x20, 0x40, 0xA0), "K")});
  store.addTitle({.type = "VideoGame",
                  .title = "Tetris",
                  .platform = "Game Boy",
                  .created = 254000000.0,
                  .cover = cover(QColor(0xA0, 0x20, 0x20), "T")});
  store.addShelf("Favourites", "5F1B2C3D-0000-4000-8000-000000000001", {dune, blue});
  const int bilbo = store.addPerson("7A3E9C10-2B4D-4E6F-8A1B-000000000042:ABPerson");
  store.addLoan(bilbo, hobbit, 255000000.0);
  return store.write(folder / "Delicious Library Items.deliciouslibrary2");
}

void writeContacts() {
  const fs::path folder = vt::Folders::applicationData() / "contacts";
  fs::create_directories(folder);
  std::ofstream card(folder / "friends.vcf", std::ios::binary);
  card << "BEGIN:VCARD\r\nVERSION:3.0\r\n"
          "UID:7A3E9C10-2B4D-4E6F-8A1B-000000000042:ABPerson\r\n"
          "N:Baggins;Bilbo;;;\r\nFN:Bilbo Baggins\r\nEND:VCARD\r\n";
}

void writeSettings(const fs::path& store, const fs::path& images, const std::string& database) {
  plist settings(vt::Folders::preferences() / App::kPreferencesFileName);
  plistDict& root = *settings.root;
  root.SetString("mysqlDBName", database);
  root.SetString("mysqlTable", "titles");
  root.SetString("mysqlHostName", env("VT_TEST_MYSQL_HOST"));
  root.SetInteger("mysqlPort", std::atoi(env("VT_TEST_MYSQL_PORT").c_str()));
  root.SetString("mysqlUser", env("VT_TEST_MYSQL_USER"));
  root.SetString("mysqlPass", env("VT_TEST_MYSQL_PASSWORD"));
  root.SetString("deliciousLibraryFileName", store.string());
  root.SetString("ImageExportDirName", images.string());
  for (const char* key : {"blExportAlbums", "blExportBooks", "blExportMovies", "blExportGames",
                          "blExportImages", "blExportLoans", "blExportShelves"}) {
    root.SetBoolean(key, true);
  }
  for (const char* key : {"blExportSoftware", "blExportGadgets", "blExportTools", "blExportToys"}) {
    root.SetBoolean(key, false);
  }
  settings.Save();
  if (settings.error) {
    throw std::runtime_error("cannot write the settings file: " + settings.errorMessage);
  }
}

// The program's connection step, every question answered Yes.
void createSchema(const std::string& database) {
  modMain::mysqlHostName = env("VT_TEST_MYSQL_HOST");
  modMain::mysqlPort = std::atoi(env("VT_TEST_MYSQL_PORT").c_str());
  modMain::mysqlUser = env("VT_TEST_MYSQL_USER");
  modMain::mysqlPass = env("VT_TEST_MYSQL_PASSWORD");
  modMain::mysqlDBName = database;
  modMain::mysqlTable = "titles";
  auto dialogs = std::make_shared<vt::ScriptedDialogs>();
  dialogs->answers = {true, true, true};
  Window1 window(dialogs);
  modMain::deliciouslibraryDB = std::make_shared<vt::MySqlConnection>();
  const bool connected = window.ConnectToDB();
  for (const std::string& message : dialogs->messages) {
    std::cerr << message << "\n";
  }
  modMain::ResetAll();
  if (!connected) {
    throw std::runtime_error("cannot create the sample database " + database);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vellumtide_sample_library <folder> <database>\n";
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  try {
    const fs::path folder = fs::absolute(argv[1]);
    const std::string database = argv[2];
    fs::create_directories(folder);
    const fs::path store = writeStore(folder);
    const fs::path images = folder / "covers";
    fs::create_directories(images);
    writeContacts();
    writeSettings(store, images, database);
    createSchema(database);
    std::cout << "Sample library: " << store.string() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "vellumtide_sample_library: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
