// Runs one export the way the toolbar does, on a main window whose dialogs answer every question
// with Yes, and prints how long it took and the process's peak memory. The window stays hidden
// on the offscreen platform, as `vellumtide --cmd` runs without a display; with `--window shown`
// it is shown on the display that DISPLAY names and the run starts once it is on the screen.
// `check` times only the check of the store that both runs make before their first phase.
//
//   vt_bench_driver export|script --store FILE --db NAME [--images DIR] [--script FILE]
//                   [--window shown]
//   vt_bench_driver check --store FILE
//
// The server comes from VT_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD (tests/mysql_test_server.sh
// prints them), so no password appears on a command line.
#include <sys/resource.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "app/Window1.h"
#include "export/StoreQueries.h"
#include "platform/Dialogs.h"
#include "records/modMain.h"

namespace {

// Yes to every question, the given file for the save dialog; everything shown is counted and
// echoed to standard error so that a run that went wrong is seen.
class YesDialogs : public vt::Dialogs {
 public:
  explicit YesDialogs(std::optional<std::filesystem::path> saveFile)
      : saveFile_(std::move(saveFile)) {}

  int messages = 0;
  int questions = 0;

  void showMessage(const std::string& text) override {
    ++messages;
    std::cerr << "message: " << text << "\n";
  }
  bool askYesNo(const std::string& question) override {
    ++questions;
    if (questions <= 5) {
      std::cerr << "question (Yes): " << question << "\n";
    }
    return true;
  }
  std::optional<std::filesystem::path> chooseOpenFile(const OpenFileRequest&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> chooseFolder(const FolderRequest&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest&) override {
    return saveFile_;
  }

 private:
  std::optional<std::filesystem::path> saveFile_;
};

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int usage() {
  std::cerr << "usage: vt_bench_driver export|script --store FILE --db NAME [--images DIR]"
               " [--script FILE] [--window shown]\n"
               "       vt_bench_driver check --store FILE\n";
  return 2;
}

// Shows the window and waits until it is on the screen and painted; false after 30 s without.
bool showOnScreen(Window1& window) {
  window.show();
  const QDeadlineTimer deadline(30000);
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  QCoreApplication::processEvents();
  return true;
}

long peakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The store check as a run makes it, timed alone.
int timeTheStoreCheck(const std::filesystem::path& store) {
  modMain::deliciousLibraryFile = store;
  const auto start = std::chrono::steady_clock::now();
  try {
    vt::store::checkLibraryStore();
  } catch (const std::exception& error) {
    std::cerr << "error: " << error.what() << "\n";
    return 1;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("seconds=%.3f peak_kib=%ld\n", elapsed.count(), peakMemoryKiB());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return usage();
  }
  const std::string command = argv[1];
  std::map<std::string, std::string> options;
  for (int i = 2; i + 1 < argc; i += 2) {
    options[argv[i]] = argv[i + 1];
  }
  if (command == "check" && options.contains("--store")) {
    return timeTheStoreCheck(options["--store"]);
  }
  if ((command != "export" && command != "script") || !options.contains("--store") ||
      !options.contains("--db") || (command == "script" && !options.contains("--script")) ||
      (options.contains("--window") && options["--window"] != "shown")) {
    return usage();
  }
  const bool shown = options.contains("--window");
  if (shown && std::getenv("DISPLAY") == nullptr) {
    std::cerr << "vt_bench_driver: --window shown needs a display (DISPLAY is not set)\n";
    return 2;
  }

  setenv("QT_QPA_PLATFORM", shown ? "xcb" : "offscreen", 1);
  QApplication application(argc, argv);

  modMain::ResetAll();
  modMain::mysqlHostName = env("VT_TEST_MYSQL_HOST");
  modMain::mysqlPort = std::atoi(env("VT_TEST_MYSQL_PORT").c_str());
  modMain::mysqlUser = env("VT_TEST_MYSQL_USER");
  modMain::mysqlPass = env("VT_TEST_MYSQL_PASSWORD");
  modMain::mysqlDBName = options["--db"];
  modMain::mysqlTable = "titles";
  modMain::deliciousLibraryFile = std::filesystem::path(options["--store"]);
  modMain::deliciousLibraryFileName = options["--store"];
  modMain::blExportBooks = modMain::blExportAlbums = modMain::blExportMovies = true;
  modMain::blExportGames = modMain::blExportSoftware = modMain::blExportGadgets = true;
  modMain::blExportToys = modMain::blExportTools = true;
  modMain::blExportShelves = modMain::blExportLoans = true;
  if (options.contains("--images")) {
    modMain::blExportImages = true;
    modMain::ImageExportDir = std::filesystem::path(options["--images"]);
    modMain::ImageExportDirName = options["--images"];
  }

  std::optional<std::filesystem::path> scriptFile;
  if (options.contains("--script")) {
    scriptFile = options["--script"];
  }
  auto dialogs = std::make_shared<YesDialogs>(scriptFile);
  Window1 window(dialogs);
  // Export to DB reads these two check boxes once connected.
  window.findChild<QObject*>("cbShelves")->setProperty("checked", true);
  window.findChild<QObject*>("cbLoans")->setProperty("checked", true);
  if (shown && !showOnScreen(window)) {
    std::cerr << "vt_bench_driver: the window did not appear on the display\n";
    return 1;
  }

  // Each caption with the time since the start, to see where a run spends its time.
  const auto start = std::chrono::steady_clock::now();
  QObject::connect(&window, &Window1::statusShown, [&start](const QString& caption) {
    if (!caption.contains("... ")) {  // not a row caption
      const std::chrono::duration<double> at = std::chrono::steady_clock::now() - start;
      std::fprintf(stderr, "%8.3f s  %s\n", at.count(), caption.toUtf8().constData());
    }
  });

  int status = 0;
  try {
    if (command == "export") {
      window.DoExport();
    } else {
      window.DoMakeScript();
    }
  } catch (const std::exception& error) {
    std::cerr << "error: " << error.what() << "\n";
    status = 1;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  std::printf("seconds=%.3f peak_kib=%ld titles=%d messages=%d questions=%d\n", elapsed.count(),
              peakMemoryKiB(), window.totalItems, dialogs->messages, dialogs->questions);
  modMain::ReleaseAll();
  return status;
}
