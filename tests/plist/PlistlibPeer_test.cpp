// Files exchanged with a property-list implementation that no one here wrote: Python's plistlib.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "plist/plist.h"
#include "support/PlistText.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

std::string python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

struct PipeCloser {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

// Runs the script with python and returns what it printed.
std::string runPython(const TempDir& dir, const std::string& script,
                      const std::filesystem::path& argument) {
  const auto scriptFile = dir.write("peer.py", script);
  const std::string command =
      python() + " '" + scriptFile.string() + "' '" + argument.string() + "' 2>&1";
  std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return std::string();
  }
  std::string output;
  char buffer[4096];
  while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    output.append(buffer, read);
  }
  return output;
}

TEST(PlistlibPeerTest, FileWrittenByPlistlibLoads) {
  TempDir dir;
  const auto file = dir / "fromPython.plist";
  const std::string output = runPython(dir, R"(import plistlib, sys
value = {
    "mysqlHostName": "db host.example.org",
    "mysqlPort": 3306,
    "negative": -12,
    "blExportBooks": True,
    "blExportToys": False,
    "nested": {"inner": "text", "count": 7, "empty": {}},
    "list": ["a", 2, True, {"k": "v"}],
    "last": "end",
}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(value, f, sort_keys=False)
print("ok")
)",
                                       file);
  ASSERT_EQ(output, "ok\n");

  plist document(file);
  EXPECT_FALSE(document.error) << document.errorMessage;
  EXPECT_EQ(describe(*document.root),
            "{mysqlHostName:string=db host.example.org;mysqlPort:integer=3306;"
            "negative:integer=-12;blExportBooks:boolean=true;blExportToys:boolean=false;"
            "nested:dict{inner:string=text;count:integer=7;empty:dict{};};"
            "list:array{0:string=a;1:integer=2;2:boolean=true;3:dict{k:string=v;};};"
            "last:string=end;}");
  EXPECT_EQ(document.root->GetInteger("mysqlPort"), 3306);
  EXPECT_TRUE(document.root->GetBoolean("blExportBooks"));
  EXPECT_EQ(document.root->child("nested")->GetString("inner"), "text");
}

TEST(PlistlibPeerTest, SavedSettingsAreReadByPlistlib) {
  TempDir dir;
  const auto file = dir / "Vellumtide.plist";
  {
    plist document(file);
    plistDict& root = *document.root;
    root.SetString("mysqlDBName", "deliciouslibrary");
    root.SetString("mysqlTable", "titles");
    root.SetString("mysqlHostName", "localhost");
    root.SetInteger("mysqlPort", 3306);
    root.SetString("mysqlUser", "librarian");
    root.SetString("mysqlPass", "pa55 word!");
    const char* flags[] = {"blExportAlbums",   "blExportBooks",   "blExportMovies", "blExportGames",
                           "blExportSoftware", "blExportGadgets", "blExportTools",  "blExportToys",
                           "blExportImages",   "blExportShelves", "blExportLoans"};
    bool on = true;
    for (const char* flag : flags) {
      root.SetBoolean(flag, on);
      on = !on;
    }
    root.SetString("deliciousLibraryFileName",
                   "/home/user/.local/share/Delicious Library 2/Delicious Library "
                   "Items.deliciouslibrary2");
    root.SetString("ImageExportDirName", "/home/user/Documents");
    document.Save();
    ASSERT_FALSE(document.error) << document.errorMessage;
  }

  const std::string output = runPython(dir, R"(import json, plistlib, sys
with open(sys.argv[1], "rb") as f:
    print(json.dumps(plistlib.load(f)))
)",
                                       file);
  QJsonParseError parseError;
  QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(output), &parseError);
  ASSERT_EQ(parseError.error, QJsonParseError::NoError) << output;
  const QJsonObject settings = json.object();
  EXPECT_EQ(settings.size(), 19);
  EXPECT_EQ(settings["mysqlDBName"], QJsonValue("deliciouslibrary"));
  EXPECT_EQ(settings["mysqlTable"], QJsonValue("titles"));
  EXPECT_EQ(settings["mysqlHostName"], QJsonValue("localhost"));
  EXPECT_EQ(settings["mysqlPort"], QJsonValue(3306));
  EXPECT_EQ(settings["mysqlUser"], QJsonValue("librarian"));
  EXPECT_EQ(settings["mysqlPass"], QJsonValue("pa55 word!"));
  EXPECT_EQ(settings["deliciousLibraryFileName"],
            QJsonValue("/home/user/.local/share/Delicious Library 2/Delicious Library "
                       "Items.deliciouslibrary2"));
  EXPECT_EQ(settings["ImageExportDirName"], QJsonValue("/home/user/Documents"));
  EXPECT_EQ(settings["blExportAlbums"], QJsonValue(true));
  EXPECT_EQ(settings["blExportBooks"], QJsonValue(false));
  EXPECT_EQ(settings["blExportMovies"], QJsonValue(true));
  EXPECT_EQ(settings["blExportGames"], QJsonValue(false));
  EXPECT_EQ(settings["blExportSoftware"], QJsonValue(true));
  EXPECT_EQ(settings["blExportGadgets"], QJsonValue(false));
  EXPECT_EQ(settings["blExportTools"], QJsonValue(true));
  EXPECT_EQ(settings["blExportToys"], QJsonValue(false));
  EXPECT_EQ(settings["blExportImages"], QJsonValue(true));
  EXPECT_EQ(settings["blExportShelves"], QJsonValue(false));
  EXPECT_EQ(settings["blExportLoans"], QJsonValue(true));
}

}  // namespace
}  // namespace vt::test
