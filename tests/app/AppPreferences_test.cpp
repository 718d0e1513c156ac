/*
 * Tests how the application reads and writes its property-list settings file: first runs with and
 * without a store, partial, mistyped or empty files, ports that are no port number, XML forms
 * written by other tools, symbolic links, and saves that cannot write. Most tests prepare files
 * under the test folder, call load() to point modMain::preferencesFile at the preferences folder
 * and run App::GetPreferences, then check the modMain globals and the saved file, several of them
 * against plistlib's reading of it. The globals and the recorded dialogs outlive a single load, so
 * looping tests call modMain::ResetAll and clear the dialogs before each case. The failing-save
 * tests lock the folder or fill a small disk and match the message built by notWritten.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "QtPrinters.h"

#include <QAction>
#include <QGroupBox>
#include <QJsonObject>
#include <QLineEdit>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/App.h"
#include "app/AppTestEnvironment.h"
#include "app/Window1.h"
#include "platform/Folders.h"
#include "plist/plist.h"
#include "records/modMain.h"
#include "support/LockedFolder.h"
#include "support/Plistlib.h"
#include "support/SmallDisk.h"

namespace {

using vt::test::AppTest;
using vt::test::readFile;

// The nineteen keys with the entry type each is stored as.
const std::pair<const char*, const char*> kKeys[] = {
    {"mysqlDBName", "string"},
    {"mysqlTable", "string"},
    {"mysqlHostName", "string"},
    {"mysqlPort", "integer"},
    {"mysqlUser", "string"},
    {"mysqlPass", "string"},
    {"deliciousLibraryFileName", "string"},
    {"ImageExportDirName", "string"},
    {"blExportAlbums", "boolean"},
    {"blExportBooks", "boolean"},
    {"blExportMovies", "boolean"},
    {"blExportGames", "boolean"},
    {"blExportSoftware", "boolean"},
    {"blExportGadgets", "boolean"},
    {"blExportTools", "boolean"},
    {"blExportToys", "boolean"},
    {"blExportImages", "boolean"},
    {"blExportLoans", "boolean"},
    {"blExportShelves", "boolean"},
};

// Masking with perms::all keeps only the nine read, write and execute bits, so tests can compare
// against exact values such as owner_read | owner_write (0600) without set-id or sticky bits
// getting in the way.
std::filesystem::perms permissionsOf(const std::filesystem::path& file) {
  return std::filesystem::status(file).permissions() & std::filesystem::perms::all;
}

// A settings file written by the program's own document class.
void writeSettings(const std::filesystem::path& file, const std::function<void(plistDict&)>& fill) {
  // The plist document is saved into the file's folder, which the tests have not always created
  // yet.
  std::filesystem::create_directories(file.parent_path());
  plist document(file);
  fill(*document.root);
  // The file is written before load() runs, so the program meets an existing file rather than
  // making a first-run file.
  document.Save();
}

// Checks the entry type of each key against kKeys and streams the key, so a failure names the
// entry that is missing or of the wrong type.
void expectAllNineteenKeys(const std::filesystem::path& file) {
  plist document(file);
  for (const auto& [key, type] : kKeys) {
    EXPECT_EQ(document.root->GetType(key), type) << key;
  }
}

// Fixture whose load() mimics start-up, so each test can decide what files exist before the
// program first reads them.
class PreferencesTest : public AppTest {
 protected:
  // As the application's opening event does it.
  void load() {
    // GetPreferences works on whatever modMain::preferencesFile names, so the path must be set
    // before the call.
    modMain::preferencesFile = vt::Folders::preferences() / App::kPreferencesFileName;
    App::instance().GetPreferences();
  }
};

TEST_F(PreferencesTest, FirstRunWithAStoreAtTheDefaultPlaceKeepsItsPath) {
  // Placing a file at the default store path, with the documents and configuration folders
  // existing, makes the first run take both as its library and image-export paths.
  dir.write("home/.local/share/Delicious Library 2/Delicious Library Items.deliciouslibrary2",
            "store");
  std::filesystem::create_directories(documents());
  std::filesystem::create_directories(configHome());

  load();

  EXPECT_EQ(modMain::mysqlDBName, "deliciouslibrary");
  EXPECT_EQ(modMain::mysqlTable, "titles");
  EXPECT_EQ(modMain::mysqlHostName, "localhost");
  EXPECT_EQ(modMain::mysqlPort, 3306);
  EXPECT_EQ(modMain::mysqlUser, "");
  EXPECT_EQ(modMain::mysqlPass, "");
  EXPECT_EQ(modMain::deliciousLibraryFileName, defaultLibrary().string());
  EXPECT_EQ(modMain::deliciousLibraryFile, defaultLibrary());
  EXPECT_EQ(modMain::ImageExportDirName, documents().string());
  EXPECT_EQ(modMain::ImageExportDir, documents());
  EXPECT_TRUE(modMain::blExportAlbums && modMain::blExportBooks && modMain::blExportMovies);
  EXPECT_FALSE(modMain::blExportGames || modMain::blExportSoftware || modMain::blExportGadgets ||
               modMain::blExportTools || modMain::blExportToys);
  EXPECT_FALSE(modMain::blExportImages || modMain::blExportLoans || modMain::blExportShelves);

  // On a first run the file is written at once, with all nineteen keys, and readable and writable
  // by its owner only.
  ASSERT_TRUE(std::filesystem::exists(settingsFile()));
  expectAllNineteenKeys(settingsFile());
  EXPECT_EQ(permissionsOf(settingsFile()),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  plist stored(settingsFile());
  EXPECT_EQ(stored.root->GetString("deliciousLibraryFileName"), defaultLibrary().string());
  // This file stores blExportToys as false, unlike the missing-key case further down, where an
  // absent flag reads as true.
  EXPECT_FALSE(stored.root->GetBoolean("blExportToys")) << "first run writes the five as off";
}

TEST_F(PreferencesTest, FirstRunWithoutAStoreStoresAnEmptyLibraryPath) {
  // No configuration folder, no documents folder, no store: the folder is made for the file.
  load();

  // With no store, the stored name is empty while the file object still holds the default path, so
  // the two values differ on purpose.
  EXPECT_EQ(modMain::deliciousLibraryFileName, "");
  EXPECT_EQ(modMain::deliciousLibraryFile, defaultLibrary()) << "still names the missing store";
  EXPECT_EQ(modMain::ImageExportDirName, "");
  ASSERT_TRUE(std::filesystem::exists(settingsFile()));
  expectAllNineteenKeys(settingsFile());
  EXPECT_EQ(plist(settingsFile()).root->GetString("deliciousLibraryFileName"), "");
  // The configuration folder the program had to create is owner-only (0700).
  EXPECT_EQ(permissionsOf(configHome()), std::filesystem::perms::owner_all);
}

// Without a store or a documents folder every value is fixed, so the whole file is: the keys
// in their saving order (shelves before loans), the flags with their first-run values.
TEST_F(PreferencesTest, AFirstRunFileHoldsTheKeysInTheirSavingOrder) {
  // The comparison is byte for byte, so any change to the header, indentation, key order or
  // first-run values breaks this test.
  load();
  EXPECT_EQ(readFile(settingsFile()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>mysqlDBName</key>\n\t<string>deliciouslibrary</string>\n"
            "\t<key>mysqlTable</key>\n\t<string>titles</string>\n"
            "\t<key>mysqlHostName</key>\n\t<string>localhost</string>\n"
            "\t<key>mysqlPort</key>\n\t<integer>3306</integer>\n"
            "\t<key>mysqlUser</key>\n\t<string></string>\n"
            "\t<key>mysqlPass</key>\n\t<string></string>\n"
            "\t<key>blExportAlbums</key>\n\t<true/>\n"
            "\t<key>blExportBooks</key>\n\t<true/>\n"
            "\t<key>blExportMovies</key>\n\t<true/>\n"
            "\t<key>blExportGames</key>\n\t<false/>\n"
            "\t<key>blExportSoftware</key>\n\t<false/>\n"
            "\t<key>blExportGadgets</key>\n\t<false/>\n"
            "\t<key>blExportTools</key>\n\t<false/>\n"
            "\t<key>blExportToys</key>\n\t<false/>\n"
            "\t<key>blExportImages</key>\n\t<false/>\n"
            "\t<key>blExportShelves</key>\n\t<false/>\n"
            "\t<key>blExportLoans</key>\n\t<false/>\n"
            "\t<key>deliciousLibraryFileName</key>\n\t<string></string>\n"
            "\t<key>ImageExportDirName</key>\n\t<string></string>\n"
            "</dict>\n"
            "</plist>\n");
}

TEST_F(PreferencesTest, AFileHoldingOnlyTheHostGivesTheMissingKeyDefaults) {
  // A file holding only the host is not a first run: every other key takes the value of an absent
  // entry, not the first-run value.
  writeSettings(settingsFile(), [](plistDict& root) { root.SetString("mysqlHostName", "db"); });

  load();

  EXPECT_EQ(modMain::mysqlHostName, "db");
  EXPECT_EQ(modMain::mysqlDBName, "");
  EXPECT_EQ(modMain::mysqlTable, "");
  EXPECT_EQ(modMain::mysqlUser, "");
  EXPECT_EQ(modMain::mysqlPass, "");
  // The port of an absent entry reads as 0, not the first-run 3306.
  EXPECT_EQ(modMain::mysqlPort, 0);
  EXPECT_EQ(modMain::deliciousLibraryFileName, "");
  EXPECT_FALSE(modMain::deliciousLibraryFile) << "an empty path names no file";
  EXPECT_FALSE(modMain::ImageExportDir);
  // The first eight export flags read as on when absent, while images, loans and shelves read as
  // off.
  for (bool flag : {modMain::blExportAlbums, modMain::blExportBooks, modMain::blExportMovies,
                    modMain::blExportGames, modMain::blExportSoftware, modMain::blExportGadgets,
                    modMain::blExportTools, modMain::blExportToys}) {
    EXPECT_TRUE(flag);
  }
  EXPECT_FALSE(modMain::blExportImages || modMain::blExportLoans || modMain::blExportShelves);
  // A file missing keys is read quietly, with no dialog shown.
  EXPECT_TRUE(dialogs().shown.empty());
}

TEST_F(PreferencesTest, EntriesOfAnotherTypeReadAsTheirNumberOrAsOff) {
  writeSettings(settingsFile(), [](plistDict& root) {
    // Each entry is stored with a type other than the one kKeys gives, to see how reading and
    // saving treat a mismatch.
    root.SetString("mysqlPort", "3310");
    root.SetString("blExportBooks", "true");
    root.SetBoolean("blExportShelves", true);
  });

  load();
  EXPECT_EQ(modMain::mysqlPort, 3310) << "a string of digits reads as its number";
  // The string "true" does not count as a boolean, so the flag reads as off, while the real
  // boolean for shelves reads as on.
  EXPECT_FALSE(modMain::blExportBooks) << "a flag of another type reads as off";
  EXPECT_TRUE(modMain::blExportShelves);

  // Saving leaves both entries of the other type as they were.
  modMain::mysqlPort = 3999;
  modMain::blExportBooks = true;
  App::instance().SavePreferences();
  plist stored(settingsFile());
  EXPECT_EQ(stored.root->GetType("mysqlPort"), "string");
  EXPECT_EQ(stored.root->GetString("mysqlPort"), "3310");
  EXPECT_EQ(stored.root->GetType("blExportBooks"), "string");
}

// An empty file holds nothing to lose: it is a first run, without a message or a backup, and
// every later save keeps the nineteen keys once each.
TEST_F(PreferencesTest, AnEmptyFileIsAFirstRun) {
  // A zero-byte file at the settings path; the CheckPrefs test below shows that such a file counts
  // as missing.
  dir.write("home/.config/org.example.vellumtide.plist", "");

  load();

  EXPECT_EQ(modMain::mysqlHostName, "localhost");
  EXPECT_EQ(modMain::mysqlPort, 3306);
  EXPECT_EQ(modMain::mysqlDBName, "deliciouslibrary");
  EXPECT_FALSE(modMain::blExportToys);
  EXPECT_TRUE(dialogs().shown.empty());
  // An empty file has nothing to lose, so no backup copy is made beside it.
  EXPECT_FALSE(std::filesystem::exists(settingsFile().string() + ".bak"));
  expectAllNineteenKeys(settingsFile());

  App::instance().SavePreferences();
  // Two saves in a row must not add the nineteen keys a second time; a count of 19 shows each key
  // is held once.
  App::instance().SavePreferences();
  EXPECT_EQ(plist(settingsFile()).root->count(), 19) << readFile(settingsFile());
}

// A port in the file that is no whole decimal number from 0 to 65535 is shown as the file holds
// it, with no message while the window opens; Export to DB refuses it with one message, without
// connecting anywhere; saving leaves it as written, until a port typed into the field replaces
// it.
TEST_F(PreferencesTest, APortThatIsNoPortNumberIsRefusedOnceByTheRunAndKeptAsWritten) {
  // The library file must exist so the export gets as far as checking the port, but its content is
  // never read because the run stops at the port.
  const auto library = dir.write("Library.sqlite", "not read: the run ends before");
  // Builds a complete settings file in which only the port entry differs between cases.
  const auto settingsWithPort = [&](const std::string& portEntry) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>mysqlDBName</key>\n\t<string>library</string>\n"
           "\t<key>mysqlTable</key>\n\t<string>titles</string>\n"
           "\t<key>mysqlHostName</key>\n\t<string>127.0.0.1</string>\n"
           "\t<key>mysqlPort</key>\n\t" +
           portEntry +
           "\n"
           "\t<key>mysqlUser</key>\n\t<string>librarian</string>\n"
           "\t<key>deliciousLibraryFileName</key>\n\t<string>" +
           library.string() + "</string>\n</dict>\n</plist>\n";
  };
  // entry is the port element as written in the file; asWritten is the text the program must show
  // and quote for it.
  struct Case {
    std::string entry;
    std::string asWritten;
  };
  // Cases cover letters, hexadecimal, trailing text, values above 65535, negatives, a decimal
  // point, a leading space, an empty element and a string entry.
  const Case cases[] = {
      {"<integer>abc</integer>", "abc"},
      {"<integer>0x3306</integer>", "0x3306"},
      {"<integer>3306abc</integer>", "3306abc"},
      {"<integer>70000</integer>", "70000"},
      {"<integer>-1</integer>", "-1"},
      {"<integer>3306.0</integer>", "3306.0"},
      {"<integer> 3306</integer>", " 3306"},
      {"<integer></integer>", ""},
      {"<string>3306 (test)</string>", "3306 (test)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The globals and recorded dialogs carry over from the last case, so they are cleared before
    // each one.
    modMain::ResetAll();
    dialogs().shown.clear();
    dialogs().messages.clear();
    const std::string text = settingsWithPort(c.entry);
    dir.write("home/.config/org.example.vellumtide.plist", text);
    auto window = makeWindow();

    openApplication(*window);
    EXPECT_TRUE(dialogs().shown.empty()) << testing::PrintToString(dialogs().shown);
    // The port field shows the file's text unchanged, such as " 3306" with its leading space.
    EXPECT_EQ(window->control<QLineEdit>("efPort").text().toStdString(), c.asWritten);

    // The export shows exactly one message quoting the written text and never reaches "Status:
    // Done.".
    window->DoExport();
    EXPECT_EQ(dialogs().shown,
              std::vector<std::string>{"message: Connection failed: Port \"" + c.asWritten +
                                       "\" is not a whole number from 0 to 65535.  Please check "
                                       "MySQL options"});
    EXPECT_NE(window->control<QGroupBox>("gbStatus").title(), "Status: Done.");

    // After the failed export a save must write the port element back byte for byte, e.g.
    // "<integer>0x3306</integer>" stays as it is.
    App::instance().SavePreferences();
    EXPECT_NE(readFile(settingsFile()).find("\t<key>mysqlPort</key>\n\t" + c.entry + "\n"),
              std::string::npos)
        << readFile(settingsFile());
    // A fresh read of the saved file gives the same mysqlPortAsWritten, so the value survives
    // restarts.
    modMain::ResetAll();
    modMain::preferencesFile = settingsFile();
    App::instance().GetPreferences();
    EXPECT_EQ(modMain::mysqlPortAsWritten, c.asWritten) << "read the same on the next start";
  }

  // A port typed into the field is the port from then on, and the next save stores it.
  modMain::ResetAll();
  dir.write("home/.config/org.example.vellumtide.plist",
            settingsWithPort("<integer>abc</integer>"));
  auto window = makeWindow();
  openApplication(*window);
  // Typing into the field clears mysqlPortAsWritten and sets mysqlPort, so the next save writes a
  // real integer element.
  window->control<QLineEdit>("efPort").setText("3307");
  EXPECT_EQ(modMain::mysqlPortAsWritten, std::nullopt);
  EXPECT_EQ(modMain::mysqlPort, 3307);
  App::instance().SavePreferences();
  EXPECT_NE(readFile(settingsFile()).find("\t<key>mysqlPort</key>\n\t<integer>3307</integer>\n"),
            std::string::npos);
}

// Whole decimal numbers from 0 to 65535 are ports, leading zeros and all.
TEST_F(PreferencesTest, PortNumbersInTheFileAreReadAsTheyStand) {
  // "00080" reads as 80 by std::stoi, and mysqlPortAsWritten stays empty because each value is a
  // valid port.
  for (const char* port : {"0", "3307", "00080", "65535"}) {
    SCOPED_TRACE(port);
    modMain::ResetAll();
    dir.write("home/.config/org.example.vellumtide.plist",
              std::string("<plist version=\"1.0\">\n<dict>\n\t<key>mysqlPort</key>\n\t<integer>") +
                  port + "</integer>\n</dict>\n</plist>\n");
    load();
    EXPECT_EQ(modMain::mysqlPort, std::stoi(port));
    EXPECT_EQ(modMain::mysqlPortAsWritten, std::nullopt);
  }
}

TEST_F(PreferencesTest, PortAndPasswordSurviveASaveAndARestart) {
  load();
  // The password mixes non-ASCII UTF-8 bytes, a space, an apostrophe, quotes and the XML markup
  // characters <, & and >, all of which must round-trip.
  const std::string password = "p\xC3\xA4ss wo'rd <&> \"x\"";
  modMain::mysqlPort = 3307;
  modMain::mysqlPass = password;
  modMain::mysqlUser = "reader";
  modMain::blExportToys = true;
  App::instance().SavePreferences();

  // ResetAll followed by load() stands in for a restart, so only what the file holds can come
  // back.
  modMain::ResetAll();
  load();
  EXPECT_EQ(modMain::mysqlPort, 3307);
  EXPECT_EQ(modMain::mysqlPass, password);
  EXPECT_EQ(modMain::mysqlUser, "reader");
  EXPECT_TRUE(modMain::blExportToys);
  // A save of an existing file leaves it owner read and write only.
  EXPECT_EQ(permissionsOf(settingsFile()),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(PreferencesTest, OtherEntriesOfTheFileSurviveEachSave) {
  // An entry the program does not know must survive saving, as must the nineteen keys.
  writeSettings(settingsFile(), [](plistDict& root) {
    root.SetString("someoneElses", "kept");
    root.SetString("mysqlHostName", "db");
  });
  load();
  App::instance().SavePreferences();
  App::instance().SavePreferences();
  plist stored(settingsFile());
  EXPECT_EQ(stored.root->GetString("someoneElses"), "kept");
  expectAllNineteenKeys(settingsFile());
}

// A settings file written by another property-list tool or by hand, in a form that XML allows.
struct SettingsFormCase {
  // name labels the test instance; text is the whole file; password is the value the program must
  // read from it.
  const char* name;
  std::string text;
  const char* password;  // as the program must take it
};

// gtest uses this to print a case by its name rather than by its raw file text.
void PrintTo(const SettingsFormCase& c, std::ostream* out) {
  *out << c.name;
}

// Shared XML declaration, DOCTYPE and opening tags for the cases that only vary the dictionary.
const std::string kFormHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n";
const std::string kFormTail = "</dict>\n</plist>\n";

// In CdataSections the password joins "p<a&s>]]" from the first section and ">s" from the second
// into "p<a&s>]]>s". In the byte-order-mark case XML turns CR LF and a lone CR into LF, giving
// "two\nlines\nthree", while character references such as &#13; keep a CR.
const SettingsFormCase kSettingsForms[] = {
    {"StringsWithXmlSpacePreserve",
     kFormHead +
         "\t<key>mysqlHostName</key>\n\t<string xml:space=\"preserve\">db.example.org</string>\n"
         "\t<key>mysqlUser</key>\n\t<string xml:space=\"preserve\"> librarian </string>\n"
         "\t<key>mysqlPass</key>\n\t<string>s3cret</string>\n"
         "\t<key>mysqlDBName</key>\n\t<string>books</string>\n" +
         kFormTail,
     "s3cret"},
    {"KeysAndTagsSpreadOverLines",
     kFormHead +
         "\t<key\n\t>mysqlHostName</key\n\t>\n\t<string\n\t\t>db.example.org</string\n\t>\n"
         "\t<key>\n\t\tmysqlUser\n\t</key>\n\t<string>a key of its own</string>\n"
         "\t<key>mysqlPass</key>\n\t<string>pass\n\t\tword</string>\n"
         "\t<key>mysqlDBName</key>\n\t<string>books</string>\n" +
         kFormTail,
     "pass\n\t\tword"},
    {"LineBreaksAsCharacterReferences",
     kFormHead +
         "\t<key>mysqlPass</key>\n\t<string>line1&#10;line2&#13;&#10;line3&#xD;</string>\n"
         "\t<key>mysqlHostName</key>\n\t<string>localhost</string>\n"
         "\t<key>someoneElses</key>\n\t<string>first\nsecond\n\tthird&#13;</string>\n" +
         kFormTail,
     "line1\nline2\r\nline3\r"},
    {"CdataSections",
     kFormHead +
         "\t<key>mysqlPass</key>\n\t<string><![CDATA[p<a&s>]]]]><![CDATA[>s]]></string>\n"
         "\t<key>mysqlUser</key>\n\t<string>a<![CDATA[ & ]]>b</string>\n"
         "\t<key><![CDATA[mysqlDBName]]></key>\n\t<string><![CDATA[]]>books</string>\n" +
         kFormTail,
     "p<a&s>]]>s"},
    {"WholeFileOnOneLine",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>mysqlHostName"
     "</key><string>db</string><key>mysqlPort</key><integer>3307</integer><key>mysqlPass</key>"
     "<string>one line</string><key>blExportToys</key><true/></dict></plist>",
     "one line"},
    {"CommentsAndProcessingInstructionsEverywhere",
     "<?xml version=\"1.0\"?>\n<!-- <dict> before the root -->\n<?editor keep?>\n"
     "<plist version=\"1.0\"><!-- </plist> -->\n<dict>\n<!-- <key>mysqlPass</key> -->\n"
     "\t<key>mysqlHostName<!-- x --></key>\n\t<string>db<!-- not part -->.example<?pi?>.org"
     "</string>\n\t<key>mysqlPass</key><!-- between -->\n\t<string>pw</string>\n</dict>\n"
     "<!-- after -->\n</plist>\n<!-- end -->\n",
     "pw"},
    {"ByteOrderMarkCrLfAndDocumentTypeOverLines",
     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE plist PUBLIC\r\n"
     "  \"-//Apple//DTD PLIST 1.0//EN\"\r\n  \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\" "
     "[\r\n  <!ATTLIST string note CDATA \"]>\">\r\n]>\r\n<plist version=\"1.0\">\r\n<dict>\r\n"
     "\t<key>mysqlHostName</key>\r\n\t<string note=\"x\">db</string>\r\n"
     "\t<key>mysqlPass</key>\r\n\t<string>two\r\nlines\rthree</string>\r\n</dict>\r\n"
     "</plist>\r\n",
     "two\nlines\nthree"},
    {"EmptyElementsAndEntriesOfOtherTypes",
     kFormHead +
         "\t<key>mysqlUser</key>\n\t<string/>\n\t<key>mysqlPass</key>\n\t<string></string>\n"
         "\t<key>mysqlPort</key>\n\t<integer>3307</integer>\n"
         "\t<key>count</key>\n\t<integer>\n\t\t7\n\t</integer>\n"
         "\t<key>blExportImages</key>\n\t<true></true>\n"
         "\t<key>blExportBooks</key>\n\t<false\n\t/>\n"
         "\t<key>blob</key>\n\t<data>\n\tAAEC\n\tAwQ=\n\t</data>\n"
         "\t<key>when</key>\n\t<date>2008-03-05T09:07:03Z</date>\n"
         "\t<key>ratio</key>\n\t<real>2.5</real>\n"
         "\t<key>nested</key>\n\t<dict>\n\t\t<key>list</key>\n\t\t<array>\n"
         "\t\t\t<string>a\nb</string>\n\t\t\t<dict/>\n\t\t\t<array></array>\n"
         "\t\t\t<integer>-7</integer>\n\t\t</array>\n\t</dict>\n" +
         kFormTail,
     ""},
    {"AttributesHoldingMarkup",
     "<?xml version='1.0' encoding='UTF-8'?>\n<plist version=\"1.0\" note='a > b \"c\"'>\n"
     "<dict id=\"root\">\n\t<key a=\"&lt;key&gt;\">mysqlPass</key>\n"
     "\t<string title=\"x>y\" >pw</string>\n</dict>\n</plist>\n",
     "pw"},
    {"DictionaryWithoutPlistElement",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dict>\n\t<key>mysqlPass</key>\n"
     "\t<string>bare</string>\n</dict>\n",
     "bare"},
};

// Parameterised over kSettingsForms, so each form of file runs the same read, save and reread
// checks.
class SettingsFormTest : public PreferencesTest,
                         public testing::WithParamInterface<SettingsFormCase> {
 protected:
  // The text settings as the program holds them, and what it must hold for the entries as
  // plistlib read them (a setting without an entry reads as empty).
  static QJsonObject heldTexts() {
    // Collects the five text settings into a JSON object, so one comparison covers all of them.
    return QJsonObject{{"mysqlHostName", qText(modMain::mysqlHostName)},
                       {"mysqlUser", qText(modMain::mysqlUser)},
                       {"mysqlPass", qText(modMain::mysqlPass)},
                       {"mysqlDBName", qText(modMain::mysqlDBName)},
                       {"mysqlTable", qText(modMain::mysqlTable)}};
  }
  // Starts from heldTexts only to get the same five keys, then replaces each value with the
  // entry's text; a key plistlib did not find gives an undefined value whose toString is empty.
  static QJsonObject textsIn(const QJsonObject& entries) {
    QJsonObject texts = heldTexts();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
      it.value() = entries.value(it.key()).toString();
    }
    return texts;
  }
  static QString qText(const std::string& text) { return QString::fromStdString(text); }
};

// The settings read as XML reads them; each save keeps every entry of the file with its value,
// and the program reads its own file back the same, start after start.
TEST_P(SettingsFormTest, ReadsAsXmlReadsItAndEverySaveKeepsEachValue) {
  const SettingsFormCase& c = GetParam();
  const auto file = dir.write("home/.config/org.example.vellumtide.plist", c.text);
  // plistlib's reading, turned into JSON, is the reference; an empty result means it could not
  // read the file, and the test stops there.
  const QJsonObject entries = vt::test::jsonObject(vt::test::plistlibJson(dir, file));
  ASSERT_FALSE(entries.isEmpty()) << "plistlib reads the file";

  // Three runs, so the second and third read the program's own saved file and must match the
  // first.
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    modMain::ResetAll();
    load();
    EXPECT_TRUE(dialogs().messages.empty()) << testing::PrintToString(dialogs().messages);
    EXPECT_EQ(modMain::mysqlPass, c.password);
    EXPECT_EQ(heldTexts(), textsIn(entries));
    // The port is compared only when the file holds one, because an absent port reads as 0.
    if (entries.contains("mysqlPort")) {
      EXPECT_EQ(modMain::mysqlPort, entries.value("mysqlPort").toInt());
    }
    App::instance().SavePreferences();

    const QJsonObject saved = vt::test::jsonObject(vt::test::plistlibJson(dir, file));
    // Every entry plistlib found before the first save, including nested, data, date and real
    // entries, must read the same after each save.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      EXPECT_EQ(saved.value(it.key()), it.value()) << it.key().toStdString() << "\n"
                                                   << readFile(file);
    }
  }
}

// Each case's name becomes part of the test name, so names must stay letters, digits and
// underscores as gtest requires.
INSTANTIATE_TEST_SUITE_P(Forms, SettingsFormTest, testing::ValuesIn(kSettingsForms),
                         [](const testing::TestParamInfo<SettingsFormCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

// Line breaks of every kind and markup in the password and in another program's entry stay as
// they were typed, however many times the settings are saved and read again.
TEST_F(PreferencesTest, LineBreaksAndMarkupSurviveEverySaveAndStart) {
  // The password holds LF, CR LF and a lone CR, markup, a CDATA end marker and the literal text
  // "&#10;", none of which may be changed by saving.
  const std::string password = "line1\nline2\r\nline3\rline4 & <b> ]]> &#10;";
  const std::string note = "\r\n first\n\tsecond\r";
  // The note sits in an entry of another program, to show that its line breaks survive too.
  writeSettings(settingsFile(), [&](plistDict& root) { root.SetString("someoneElses", note); });
  load();
  modMain::mysqlPass = password;
  App::instance().SavePreferences();
  // Each pass checks the file the previous pass saved, then restarts and saves again, so any loss
  // would build up over the three passes.
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const QJsonObject saved = vt::test::jsonObject(vt::test::plistlibJson(dir, settingsFile()));
    EXPECT_EQ(saved.value("mysqlPass").toString().toStdString(), password);
    EXPECT_EQ(saved.value("someoneElses").toString().toStdString(), note);

    modMain::ResetAll();
    load();
    EXPECT_EQ(modMain::mysqlPass, password);
    App::instance().SavePreferences();
  }
  plist stored(settingsFile());
  EXPECT_EQ(stored.root->GetString("someoneElses"), note);
}

TEST_F(PreferencesTest, AFileGoneSinceStartUpIsWrittenAfreshWithTheLiveSettings) {
  writeSettings(settingsFile(), [](plistDict& root) {
    root.SetString("someoneElses", "gone");
    root.SetString("mysqlHostName", "db");
  });
  load();
  // The file is removed after it was read; the save must then write a new document from the live
  // settings, not from the copy read at start-up.
  std::filesystem::remove(settingsFile());

  App::instance().SavePreferences();
  plist stored(settingsFile());
  EXPECT_EQ(stored.root->GetString("mysqlHostName"), "db");
  // The unknown entry is not carried over, because only the live settings are written into the new
  // document.
  EXPECT_EQ(stored.root->GetString("someoneElses"), "") << "a new, empty document";
  expectAllNineteenKeys(settingsFile());
}

// Settings kept in a folder under version control, linked into the preferences folder: every
// save writes the file the link leads to, and the link stays.
TEST_F(PreferencesTest, ASettingsFileThatIsASymbolicLinkIsSavedThroughIt) {
  // The target lives outside the preferences folder; the relative link below resolves from the
  // settings file's folder to this path.
  const auto target = dir / "home/dotfiles/vellumtide/settings.plist";
  writeSettings(target, [](plistDict& root) { root.SetString("mysqlHostName", "db"); });
  std::filesystem::create_directories(configHome());
  std::filesystem::create_symlink("../dotfiles/vellumtide/settings.plist", settingsFile());
  load();
  EXPECT_EQ(modMain::mysqlHostName, "db");
  auto window = makeWindow();

  modMain::mysqlHostName = "saved";
  // Save Settings writes through the link into the target file.
  window->DoSavePrefs();
  EXPECT_EQ(plist(target).root->GetString("mysqlHostName"), "saved");
  // Closing the window saves again; the new host value shows whether that save happened.
  modMain::mysqlHostName = "closed";
  window->show();
  EXPECT_EQ(runEventLoop([&window] { window->close(); }), 0);

  // After both saves the link is still a link with the same relative target, so the saves wrote
  // the target instead of replacing the link.
  EXPECT_TRUE(std::filesystem::is_symlink(settingsFile()));
  EXPECT_EQ(std::filesystem::read_symlink(settingsFile()), "../dotfiles/vellumtide/settings.plist");
  EXPECT_EQ(plist(target).root->GetString("mysqlHostName"), "closed");
  expectAllNineteenKeys(target);
  EXPECT_EQ(permissionsOf(target),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The target's folder holds only the target, so no temporary file from the saves is left there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file stays beside it";
  EXPECT_TRUE(dialogs().shown.empty());
}

TEST_F(PreferencesTest, CheckPrefsTellsWhetherTheFileExistsWithSomethingInIt) {
  // Without a file object, or with one for a missing file, CheckPrefs gives false.
  EXPECT_FALSE(App::instance().CheckPrefs()) << "no file object";
  modMain::preferencesFile = settingsFile();
  EXPECT_FALSE(App::instance().CheckPrefs()) << "a file object for a missing file";

  struct Case {
    const char* bytes;
    bool exists;
  };
  // Any non-empty content counts as existing, even text that is no property list; only a zero-byte
  // file counts as missing.
  const Case cases[] = {
      {"", false},  // an empty file counts as missing
      {"<dict>\n", true},
      {"\n", true},
      {"not a property list", true},
  };
  for (const Case& c : cases) {
    dir.write("home/.config/org.example.vellumtide.plist", c.bytes);
    EXPECT_EQ(App::instance().CheckPrefs(), c.exists) << '"' << c.bytes << '"';
  }
}

// ---- saves that cannot write the file ----

std::string notWritten(const std::filesystem::path& file, int error) {
  // The message the program must show, with the reason taken from the system's text for the error
  // number.
  return "The settings file " + file.string() + " could not be written (" +
         std::system_category().message(error) + "); the settings were not saved.";
}

// Takes every byte left on the disk that holds the folder.
void fillTheDisk(const std::filesystem::path& folder) {
  // Writes 4096-byte chunks until the stream fails; flushing each chunk makes the failure come
  // from the disk itself rather than from a full buffer.
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string chunk(4096, 'x');
  while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
    filler.flush();
  }
}

struct FailingSaveCase {
  const char* name;
  // error is the errno whose system message must appear in the shown text.
  bool fullDisk;  // otherwise the folder is made read-only
  int error;
};

void PrintTo(const FailingSaveCase& c, std::ostream* out) {
  *out << c.name;
}

class FailingSaveTest : public PreferencesTest,
                        public testing::WithParamInterface<FailingSaveCase> {};

// Once the settings folder takes no new file, Save Settings and closing the window each say that
// the settings were not saved, naming the file and the reason; the status line no longer says
// they were, and the file keeps what the last good save wrote.
TEST_P(FailingSaveTest, SaveSettingsAndClosingSayWhyAndLeaveTheFile) {
  const FailingSaveCase& c = GetParam();
  std::optional<vt::test::SmallDisk> disk;
  if (c.fullDisk) {
    // The configuration folder is put on a 64 KiB disk so that filling it takes little time.
    disk.emplace(configHome(), 64 * 1024);
    VT_REQUIRE_SMALL_DISK(*disk);
  }
  auto window = makeWindow();
  openApplication(*window);
  // A first good save sets the baseline that the failed saves must leave untouched.
  window->control<QLineEdit>("efHost").setText("saved.example.org");
  window->control<QAction>("tbSave").trigger();
  ASSERT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Preferences saved.");
  const std::string saved = readFile(settingsFile());

  std::optional<vt::test::LockedFolder> lock;
  if (c.fullDisk) {
    fillTheDisk(configHome());
  } else {
    lock.emplace(configHome());
    ASSERT_TRUE(lock->holds()) << "the settings folder could not be locked";
  }
  window->control<QLineEdit>("efHost").setText("lost.example.org");
  window->control<QAction>("tbSave").trigger();

  // One message comes from Save Settings and a second from closing; the status line switches to
  // "not saved".
  const std::string said = notWritten(settingsFile(), c.error);
  EXPECT_EQ(dialogs().messages, std::vector<std::string>{said});
  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Preferences not saved.");
  window->show();
  EXPECT_EQ(runEventLoop([&window] { window->close(); }), 0);
  EXPECT_EQ(dialogs().messages, std::vector<std::string>(2, said)) << "said again on closing";
  // The lock is released before the file and the folder listing are checked.
  lock.reset();

  EXPECT_EQ(readFile(settingsFile()), saved);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(configHome())) {
    names.push_back(entry.path().filename().string());
  }
  // After sorting, "filler" comes before the settings file name, so inserting it at the front
  // matches the sorted listing.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected{App::kPreferencesFileName};
  if (c.fullDisk) {
    expected.insert(expected.begin(), "filler");
  }
  EXPECT_EQ(names, expected) << "no temporary file stays beside it";
}

// A read-only folder expects the error LockedFolder reports for creation; a full disk expects
// ENOSPC.
INSTANTIATE_TEST_SUITE_P(Faults, FailingSaveTest,
                         testing::Values(FailingSaveCase{"ReadOnlyFolder", false,
                                                         vt::test::LockedFolder::creationError()},
                                         FailingSaveCase{"FullDisk", true, ENOSPC}),
                         [](const testing::TestParamInfo<FailingSaveCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

// A first run that cannot write its file says so when the window opens, and the window starts
// with the first-run settings; Save Settings and closing say it again.
TEST_F(PreferencesTest, AFirstRunThatCannotWriteTheFileSaysSoAndStartsAllTheSame) {
  struct Case {
    const char* name;
    bool readOnlyFolder;  // otherwise a file stands where the folder should be
    int error;
  };
  const Case cases[] = {
      {"a file where the folder should be", false, ENOTDIR},
      {"a read-only folder", true, vt::test::LockedFolder::creationError()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modMain::ResetAll();
    dialogs().messages.clear();
    std::optional<vt::test::LockedFolder> lock;
    if (c.readOnlyFolder) {
      std::filesystem::create_directories(configHome());
      // Pointing XDG_CONFIG_HOME at the locked folder makes the program choose its settings file
      // inside it.
      setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
      lock.emplace(configHome());
      ASSERT_TRUE(lock->holds()) << "the settings folder could not be locked";
    } else {
      // Pointing XDG_CONFIG_HOME at an ordinary file makes creating the settings folder fail with
      // ENOTDIR.
      setenv("XDG_CONFIG_HOME", dir.write("blocked", "").c_str(), 1);
    }
    auto window = makeWindow();

    openApplication(*window);

    // The message names whatever path the program chose, so it is read from
    // modMain::preferencesFile rather than from settingsFile().
    const std::string said = notWritten(*modMain::preferencesFile, c.error);
    EXPECT_EQ(dialogs().messages, std::vector<std::string>{said});
    EXPECT_EQ(window->control<QLineEdit>("efHost").text().toStdString(), "localhost");
    EXPECT_EQ(window->control<QLineEdit>("efDBName").text().toStdString(), "deliciouslibrary");
    window->control<QAction>("tbSave").trigger();
    EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Preferences not saved.");
    window->show();
    EXPECT_EQ(runEventLoop([&window] { window->close(); }), 0);
    // Three identical messages: one as the window opens, one from Save Settings and one on
    // closing; no file is ever created.
    EXPECT_EQ(dialogs().messages, std::vector<std::string>(3, said));
    EXPECT_FALSE(std::filesystem::exists(*modMain::preferencesFile));
  }
}

TEST_F(PreferencesTest, SaveSettingsWritesTheLiveSettings) {
  load();
  auto window = makeWindow();
  // The global is changed directly, without the window's field, to show that Save Settings writes
  // the live settings.
  modMain::mysqlDBName = "catalogue";

  window->DoSavePrefs();

  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Preferences saved.");
  EXPECT_EQ(plist(settingsFile()).root->GetString("mysqlDBName"), "catalogue");
}

}  // namespace
