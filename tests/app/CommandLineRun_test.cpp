// The real program as a subprocess: `vellumtide --cmd` without a display, with a user of its own
// (HOME and XDG folders in a temporary folder), against the private MariaDB server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/App.h"
#include "app/AppTestEnvironment.h"
#include "app/UnreadableSettingsFiles.h"
#include "app/Window1.h"
#include "platform/FileDescriptor.h"
#include "platform/ScriptedDialogs.h"
#include "plist/plist.h"
#include "records/modMain.h"
#include "support/Command.h"
#include "support/LockedFolder.h"
#include "support/SettingsFileForms.h"
#include "support/SmallDisk.h"
#include "support/StoreBuilder.h"
#include "support/TcpProxy.h"
#include "support/TempDir.h"
#include "support/TestMySql.h"
#include "support/UnprivilegedUser.h"

namespace {

namespace fs = std::filesystem;
using vt::test::readFile;
using vt::test::TempDir;
using vt::test::TestDatabase;

struct Outcome {
  int exitCode = -1;
  std::string standardError;
};

// Where each expected line stands in the text, in order; npos for a line that is missing.
std::vector<std::size_t> positionsOf(const std::string& text,
                                     const std::vector<std::string>& lines) {
  std::vector<std::size_t> positions;
  for (const std::string& line : lines) {
    positions.push_back(text.find(line + "\n"));
  }
  return positions;
}

// Each line stands in the text, after the line before it.
void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const std::size_t at = text.find(line + "\n", from);
    EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << text;
    if (at == std::string::npos) {
      return;
    }
    from = at + line.size();
  }
}

class CommandLineRunTest : public testing::Test {
 protected:
  void SetUp() override {
    home = dir / "home";
    fs::create_directories(home);
    fs::create_directories(dir / "covers");
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
  }

  fs::path settingsFile() const { return home / ".config" / App::kPreferencesFileName; }

  // A store with two books (one with a cover) and a movie.
  fs::path writeStore() const {
    vt::test::StoreBuilder store;
    store.addTitle({.type = "Book",
                    .title = "Dune",
                    .author = "Frank Herbert",
                    .cover = std::string("\xFF\xD8\xFF\xE0 cover", 10)});
    store.addTitle({.type = "Book", .title = "Emma", .author = "Jane Austen"});
    store.addTitle({.type = "Movie", .title = "Metropolis"});
    return store.write(dir / "library.sqlite");
  }

  // The settings of a user who exports books and movies with their covers into `database`.
  // "blExportShelves" is left out (it reads as off), so a save shows in the file.
  void writeSettings(const fs::path& library, const std::string& database) const {
    const auto server = vt::test::mySqlSettings().value_or(vt::test::MySqlSettings{});
    fs::create_directories(settingsFile().parent_path());
    plist settings(settingsFile());
    plistDict& root = *settings.root;
    root.SetString("mysqlDBName", database);
    root.SetString("mysqlTable", "titles");
    root.SetString("mysqlHostName", server.host);
    root.SetInteger("mysqlPort", server.port);
    root.SetString("mysqlUser", server.user);
    root.SetString("mysqlPass", server.password);
    root.SetString("deliciousLibraryFileName", library.string());
    root.SetString("ImageExportDirName", (dir / "covers").string());
    for (const char* key : {"blExportAlbums", "blExportGames", "blExportSoftware",
                            "blExportGadgets", "blExportTools", "blExportToys", "blExportLoans"}) {
      root.SetBoolean(key, false);
    }
    for (const char* key : {"blExportBooks", "blExportMovies", "blExportImages"}) {
      root.SetBoolean(key, true);
    }
    settings.Save();
  }

  // Runs the program without a display and without a chosen Qt platform, as a scheduled job.
  Outcome run(const QStringList& arguments) const {
    return start(program(), arguments, jobEnvironment());
  }

  // The same, as a user whom file modes hold back.
  Outcome runAs(const vt::test::UnprivilegedUser& user, const QStringList& arguments) const {
    std::vector<std::string> words;
    for (const QString& argument : arguments) {
      words.push_back(argument.toStdString());
    }
    QStringList line;
    for (const std::string& word : user.command(program().toStdString(), words)) {
      line.append(QString::fromStdString(word));
    }
    const QString command = line.takeFirst();
    return start(command, line, jobEnvironment());
  }

  QProcessEnvironment jobEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(name);
    }
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / ".local/share").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
    return environment;
  }

  static QString program() { return QString(VELLUMTIDE_BINARY_DIR) + "/bin/vellumtide"; }

  // Runs the program with nothing but what cron gives a job: HOME, PATH and LANG.
  Outcome runAsCron(const QStringList& arguments) const {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("PATH", system.value("PATH", "/usr/bin:/bin"));
    environment.insert("LANG", "C.UTF-8");
    // The sanitizer build's own settings are the test harness's, not the job's.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (system.contains(name)) {
        environment.insert(name, system.value(name));
      }
    }
    return start(program(), arguments, environment);
  }

  // What happens in the world while a run goes on: once the run has written `line` to standard
  // error, `step` runs.
  struct Meanwhile {
    std::string line;
    std::function<void()> step;
  };

  Outcome start(const QString& command, const QStringList& arguments,
                const QProcessEnvironment& environment,
                const std::optional<Meanwhile>& meanwhile = std::nullopt) const {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(command, arguments);
    Outcome outcome;
    if (!process.waitForStarted()) {
      ADD_FAILURE() << "cannot start " << process.program().toStdString() << ": "
                    << process.errorString().toStdString();
      return outcome;
    }
    if (meanwhile) {
      while (outcome.standardError.find(meanwhile->line + "\n") == std::string::npos &&
             process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        outcome.standardError += process.readAllStandardError().toStdString();
      }
      meanwhile->step();
    }
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "vellumtide did not end";
      return outcome;
    }
    outcome.exitCode =
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -process.exitCode();
    outcome.standardError += process.readAllStandardError().toStdString();
    return outcome;
  }

  TempDir dir;
  fs::path home;
};

const std::vector<std::string> kThreeLines = {"Vellumtide: Running in command line mode",
                                              "Vellumtide: Starting Export...",
                                              "Vellumtide: Done."};

class CommandLineExportTest : public CommandLineRunTest,
                              public testing::WithParamInterface<const char*> {};

TEST_P(CommandLineExportTest, ExportsLogsThreeLinesSavesAndEndsWithZero) {
  VT_REQUIRE_MYSQL();
  TestDatabase database;
  vt::test::createExportSchema(database);
  writeSettings(writeStore(), database.name());

  const Outcome outcome = run({GetParam()});

  EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
  const auto positions = positionsOf(outcome.standardError, kThreeLines);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    ASSERT_NE(positions[i], std::string::npos) << kThreeLines[i] << "\n" << outcome.standardError;
  }
  EXPECT_LT(positions[0], positions[1]);
  EXPECT_LT(positions[1], positions[2]);

  EXPECT_EQ(database.rows("SELECT MediaType, Title FROM titles ORDER BY ID"),
            (std::vector<std::string>{"Movie|Metropolis", "Book|Dune", "Book|Emma"}));
  EXPECT_EQ(readFile(dir / "covers/Book/2.jpg"), std::string("\xFF\xD8\xFF\xE0 cover", 10));

  // Saved on closing, owner-only; the password stays out of standard error.
  plist saved(settingsFile());
  EXPECT_EQ(saved.root->GetString("mysqlDBName"), database.name());
  EXPECT_EQ(saved.root->GetType("blExportShelves"), "boolean") << "written again on closing";
  EXPECT_EQ(fs::status(settingsFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(outcome.standardError.find(database.settings().password), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineExportTest, testing::Values("--cmd", "x--cmdy"),
                         [](const testing::TestParamInfo<const char*>& caseInfo) {
                           return std::string(caseInfo.index == 0 ? "Alone" : "InsideAnArgument");
                         });

// Run by cron, the program's standard error holds its own lines and messages and nothing of
// the toolkit's; it leaves no runtime folder behind.
TEST_F(CommandLineRunTest, ACronJobPrintsOnlyItsOwnLines) {
  VT_REQUIRE_MYSQL();
  TestDatabase database;
  vt::test::createExportSchema(database);
  const fs::path library = writeStore();
  const auto runtimeFolders = [] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("/tmp")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("vellumtide-runtime-", 0) == 0) {
        names.push_back(name);
      }
    }
    return names;
  };
  struct Case {
    const char* name;
    std::string database;
    int exitCode;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"good run", database.name(), 0, kThreeLines},
      {"failed run",
       "",
       1,
       {kThreeLines[0], kThreeLines[1], "Required MySQL options are missing!", kThreeLines[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings(library, c.database);
    const auto foldersBefore = runtimeFolders();

    const Outcome outcome = runAsCron({"--cmd"});

    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.standardError;
    std::vector<std::string> lines;
    std::istringstream text(outcome.standardError);
    for (std::string line; std::getline(text, line);) {
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(runtimeFolders(), foldersBefore);
  }
  EXPECT_EQ(database.rows("SELECT Title FROM titles ORDER BY ID"),
            (std::vector<std::string>{"Metropolis", "Dune", "Emma"}));
}

// ---- what main() reads of the command line, and a start without a display ----

// Qt takes the argument after one of its own options as that option's value and removes both
// from argv; "--cmd" there still selects command-line mode.
class CmdAfterAQtOptionTest : public CommandLineRunTest,
                              public testing::WithParamInterface<const char*> {};

TEST_P(CmdAfterAQtOptionTest, StillRunsTheExport) {
  VT_REQUIRE_MYSQL();
  TestDatabase database;
  vt::test::createExportSchema(database);
  writeSettings(writeStore(), database.name());

  const Outcome outcome = run({GetParam(), "--cmd"});

  EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
  for (const std::size_t position : positionsOf(outcome.standardError, kThreeLines)) {
    EXPECT_NE(position, std::string::npos) << outcome.standardError;
  }
  EXPECT_EQ(database.rows("SELECT Title FROM titles ORDER BY ID"),
            (std::vector<std::string>{"Metropolis", "Dune", "Emma"}));
}

INSTANTIATE_TEST_SUITE_P(QtOptions, CmdAfterAQtOptionTest,
                         testing::Values("-style", "-stylesheet", "-session"),
                         [](const testing::TestParamInfo<const char*>& caseInfo) {
                           return std::string(caseInfo.param + 1);
                         });

struct NoDisplayCase {
  const char* name;
  QStringList arguments;
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) {
  *out << c.name;
}

class NoDisplayTest : public CommandLineRunTest,
                      public testing::WithParamInterface<NoDisplayCase> {};

TEST_P(NoDisplayTest, WithoutCmdSaysItNeedsADisplayAndEndsWithTwo) {
  const Outcome outcome = run(GetParam().arguments);

  EXPECT_EQ(outcome.exitCode, 2) << outcome.standardError;
  EXPECT_EQ(outcome.standardError,
            "Vellumtide needs a display or --cmd: neither DISPLAY nor WAYLAND_DISPLAY is set.\n");
  EXPECT_FALSE(fs::exists(settingsFile())) << "nothing was started";
}

INSTANTIATE_TEST_SUITE_P(CommandLines, NoDisplayTest,
                         testing::Values(NoDisplayCase{"NoArguments", {}},
                                         NoDisplayCase{"AQtOption", {"-style", "fusion"}},
                                         NoDisplayCase{"OtherLetterCase", {"--CMD"}},
                                         NoDisplayCase{"OneDash", {"-cmd"}}),
                         [](const testing::TestParamInfo<NoDisplayCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

// ---- a settings file that cannot be read ----

struct UnreadableRunCase {
  std::string name;
  std::string bytes;
  bool folderLocked;  // the file cannot be moved aside
};

void PrintTo(const UnreadableRunCase& c, std::ostream* out) {
  *out << c.name;
}

class UnreadableSettingsRunTest : public CommandLineRunTest,
                                  public testing::WithParamInterface<UnreadableRunCase> {};

TEST_P(UnreadableSettingsRunTest, EndsWithOneWithoutExportingOrSaving) {
  const UnreadableRunCase& c = GetParam();
  const fs::path file = settingsFile();
  dir.write("home/.config/" + file.filename().string(), c.bytes);
  const fs::path backup = file.string() + ".bak";
  std::optional<vt::test::LockedFolder> locked;
  if (c.folderLocked) {
    locked.emplace(file.parent_path());
    ASSERT_TRUE(locked->holds()) << "the settings folder could not be locked";
  }

  const Outcome outcome = run({"--cmd"});
  locked.reset();

  EXPECT_EQ(outcome.exitCode, 1) << outcome.standardError;
  const std::string& err = outcome.standardError;
  EXPECT_NE(err.find("Vellumtide: Running in command line mode\n"), std::string::npos) << err;
  const std::string said = "Vellumtide: Error: The settings file " + file.string() +
                           (c.folderLocked ? " cannot be read and could not be moved aside ("
                                           : " cannot be read. It was moved to " + backup.string() +
                                                 ". Nothing was exported.\n");
  EXPECT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(err.find("Vellumtide: Starting Export..."), std::string::npos) << err;
  EXPECT_EQ(err.find("Vellumtide: Done."), std::string::npos) << err;
  if (c.folderLocked) {
    EXPECT_EQ(readFile(file), c.bytes) << "left as it was";
    EXPECT_FALSE(fs::exists(backup));
  } else {
    EXPECT_EQ(readFile(backup), c.bytes);
    EXPECT_FALSE(fs::exists(file)) << "no settings were saved";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSettingsRunTest,
    testing::Values(
        UnreadableRunCase{"BinaryPropertyList", vt::test::kBinaryPropertyList, false},
        UnreadableRunCase{"CutBeforeTheDictionary", vt::test::kCutBeforeTheDictionary, false},
        UnreadableRunCase{"ForeignText", vt::test::kForeignText, false},
        UnreadableRunCase{"NestedTooDeep", vt::test::kNestedTooDeep, false},
        UnreadableRunCase{"CutAfterTheUserKey", vt::test::kCutAfterTheUserKey, false},
        UnreadableRunCase{"CutInTheImageFolder", vt::test::kCutInTheImageFolder, false},
        UnreadableRunCase{"ForeignTextThatCannotBeMoved", vt::test::kForeignText, true}),
    [](const testing::TestParamInfo<UnreadableRunCase>& caseInfo) { return caseInfo.param.name; });

// Every form of the settings file that a property-list reader refuses, or that the program
// refuses on purpose: a run never reads one in part (a password cut at a NUL, a database name
// taken from a stray value) and exports with it.
std::vector<UnreadableRunCase> unreadableForms() {
  std::vector<UnreadableRunCase> cases;
  for (const vt::test::SettingsFileForm& form : vt::test::unreadableSettingsFileForms()) {
    cases.push_back(UnreadableRunCase{form.name, form.bytes, false});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Forms, UnreadableSettingsRunTest, testing::ValuesIn(unreadableForms()),
                         [](const testing::TestParamInfo<UnreadableRunCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

// A settings file that is there but cannot be opened (a file its reader may not read, a pipe, a
// folder) is named with the reason; the run ends with 1 without exporting or saving, and the
// file is neither written nor moved.
TEST_F(CommandLineRunTest, ASettingsFileThatCannotBeOpenedEndsWithOneAndIsLeftAsItIs) {
  const vt::test::UnprivilegedUser user;
  ASSERT_EQ(user.failure(), "");
  const fs::path file = settingsFile();
  fs::create_directories(file.parent_path());
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* why;
  };
  const Case cases[] = {
      {"no permission",
       [&] {
         writeSettings(writeStore(), "library");
         fs::permissions(file, fs::perms::none);
       },
       "Permission denied"},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
      {"folder", [&] { fs::create_directory(file); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    user.takeOver(dir.path());
    const auto before = fs::symlink_status(file);
    const std::string bytesBefore = fs::is_regular_file(before) ? readFile(file) : "";

    const Outcome outcome = runAs(user, {"--cmd"});

    EXPECT_EQ(outcome.exitCode, 1) << outcome.standardError;
    const std::string& err = outcome.standardError;
    EXPECT_NE(err.find("Vellumtide: Error: The settings file " + file.string() +
                       " cannot be opened (" + c.why +
                       "). It is left as it is, and no settings will be saved over it. Nothing "
                       "was exported.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("Vellumtide: Starting Export..."), std::string::npos) << err;
    EXPECT_EQ(err.find("Vellumtide: Done."), std::string::npos) << err;
    const auto after = fs::symlink_status(file);
    EXPECT_EQ(after.type(), before.type());
    EXPECT_EQ(after.permissions(), before.permissions());
    if (fs::is_regular_file(after)) {
      EXPECT_EQ(readFile(file), bytesBefore);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1)
        << "not moved, nothing beside it";
    fs::remove_all(file);
  }
}

// A port in the settings file that is no port number ("0x3306" once reached port 3306) is
// refused once, by the run's connection step; the run ends with 1, and the settings saved on
// closing keep the port as written.
TEST_F(CommandLineRunTest, APortThatIsNoPortNumberIsRefusedOnceAndKeptAsWritten) {
  writeSettings(writeStore(), "library");
  {
    // Every other setting the run needs, with or without a test server.
    plist settings(settingsFile());
    settings.root->SetString("mysqlHostName", "127.0.0.1");
    settings.root->SetString("mysqlUser", "librarian");
    settings.Save();
  }
  std::string text = readFile(settingsFile());
  const std::string key = "\t<key>mysqlPort</key>\n\t<integer>";
  const std::size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos) << text;
  const std::size_t value = at + key.size();
  text.replace(value, text.find('<', value) - value, "0x3306");
  dir.write("home/.config/" + settingsFile().filename().string(), text);

  const Outcome outcome = run({"--cmd"});

  EXPECT_EQ(outcome.exitCode, 1) << outcome.standardError;
  const std::string message =
      "Connection failed: Port \"0x3306\" is not a whole number from 0 to 65535.  Please check "
      "MySQL options\n";
  const std::string& err = outcome.standardError;
  const std::size_t said = err.find(message);
  ASSERT_NE(said, std::string::npos) << err;
  EXPECT_EQ(err.find(message, said + 1), std::string::npos) << "said once\n" << err;
  EXPECT_EQ(err.find("Not a valid port number"), std::string::npos) << err;
  EXPECT_NE(err.find("Vellumtide: Done.\n"), std::string::npos) << err;
  EXPECT_NE(readFile(settingsFile()).find(key + "0x3306</integer>\n"), std::string::npos)
      << readFile(settingsFile());
}

TEST_F(CommandLineRunTest, AMissingDatabaseIsNotCreatedWithoutAnAnswer) {
  VT_REQUIRE_MYSQL();
  TestDatabase database;
  const std::string missing = database.name() + "_missing";
  writeSettings(writeStore(), missing);

  const Outcome outcome = run({"--cmd"});

  EXPECT_EQ(outcome.exitCode, 1) << "nothing was exported\n" << outcome.standardError;
  const auto& err = outcome.standardError;
  const std::size_t question =
      err.find("The database does not exist. Do you want to try to create it?");
  const std::size_t message = err.find("Not database will be created.  Exiting.\n");
  const std::size_t done = err.find("Vellumtide: Done.\n");
  ASSERT_NE(question, std::string::npos) << err;
  ASSERT_NE(message, std::string::npos) << err;
  ASSERT_NE(done, std::string::npos) << err;
  EXPECT_LT(question, message);
  EXPECT_LT(message, done);
  EXPECT_EQ(
      database.scalar("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
                      missing + "'"),
      "0");
}

// A run that did not store everything ends with 1; the last line and the saving of the settings
// stay.
TEST_F(CommandLineRunTest, ARunThatDidNotStoreEverythingEndsWithOne) {
  VT_REQUIRE_MYSQL();
  TestDatabase database;
  vt::test::createExportSchema(database);
  struct Case {
    const char* name;
    std::string database;
    const char* said;
  };
  const Case cases[] = {
      {"required setting missing", "", "Required MySQL options are missing!\n"},
      {"a save refused", database.name(), "There was an error saving the item. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt::test::StoreBuilder store;
    store.addTitle({.type = "Book", .title = "Long", .asin = std::string(60, 'A')});
    writeSettings(store.write(dir / "refused.sqlite"), c.database);

    const Outcome outcome = run({"--cmd"});

    EXPECT_EQ(outcome.exitCode, 1) << outcome.standardError;
    const auto& err = outcome.standardError;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_NE(err.find("Vellumtide: Done.\n"), std::string::npos) << err;
    plist saved(settingsFile());
    EXPECT_EQ(saved.root->GetType("blExportShelves"), "boolean") << "saved on closing";
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM titles"), "0");
    fs::remove(settingsFile());
  }
}

// A file that is no store, a store of 3,000 titles with a damaged page in its titles table, one
// whose index of loans names the next borrower in its last entry, and a folder in place of the
// store: the run ends at the error, exits with 1, and neither writes the last line nor saves.
TEST_F(CommandLineRunTest, AStoreThatCannotBeReadEndsWithOneWithoutTheLastLineOrSaving) {
  VT_REQUIRE_MYSQL();
  TestDatabase database;
  vt::test::createExportSchema(database);
  const auto damagedStore = [this] {
    vt::test::StoreBuilder store;
    for (int i = 1; i <= 3000; ++i) {
      store.addTitle(
          {.type = i % 2 == 0 ? "Book" : "Movie", .title = "Title " + std::to_string(i)});
    }
    const fs::path file = store.write(dir / "damaged.sqlite");
    const auto pages = vt::test::pagesOf(file, "ZABSTRACTAMAZONATTRIBUTESHOLDER");
    vt::test::damagePage(file, pages.leaves.at(pages.leaves.size() / 2));
    return file;
  };
  const auto loanMovedToTheNextBorrower = [this] {
    vt::test::StoreBuilder store;
    const int book = store.addTitle({.type = "Book", .title = "Lent"});
    store.addPerson("first:ABPerson");
    store.addLoan(store.addPerson("second:ABPerson"), book, 233000000.0);
    store.addPerson("third:ABPerson");
    const fs::path file = store.write(dir / "moved-loan.sqlite");
    vt::test::nameNextKeyInLastIndexEntry(file, "ZLOAN_ZBORROWER_INDEX");
    return file;
  };
  fs::create_directory(dir / "folder.sqlite");
  struct Case {
    const char* name;
    fs::path library;
    const char* reason;
  };
  const Case cases[] = {
      {"no store", dir.write("notes.sqlite", "just some text, not a database\n"),
       "file is not a database"},
      {"damaged page", damagedStore(),
       "cannot be read as a Delicious Library 2 store: the file is damaged ("},
      {"index entry of a loan", loanMovedToTheNextBorrower(),
       "cannot be read as a Delicious Library 2 store: the file is damaged (row 1 missing from "
       "index ZLOAN_ZBORROWER_INDEX)"},
      {"folder", dir / "folder.sqlite", "Error connecting to library database! "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings(c.library, database.name());
    const std::string settingsBefore = readFile(settingsFile());

    const Outcome outcome = run({"--cmd"});

    EXPECT_EQ(outcome.exitCode, 1) << outcome.standardError;
    const auto& err = outcome.standardError;
    EXPECT_NE(err.find("Vellumtide: Starting Export...\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Vellumtide: Error: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.library.string()), std::string::npos) << "names the file\n" << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find("Vellumtide: Done."), std::string::npos) << err;
    EXPECT_EQ(readFile(settingsFile()), settingsBefore) << "the settings are not saved";
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM titles"), "0");
  }
}

// ---- the save at the end of a run ----

// The export stores everything, but the settings folder takes no new file (read-only, or on a
// full disk): the run says so after its last line, names the file and the reason, and ends with
// 1; the file keeps its bytes.
TEST_F(CommandLineRunTest, AnEndOfRunSaveThatFailsIsToldAndEndsWithOne) {
  VT_REQUIRE_MYSQL();
  TestDatabase database;
  vt::test::createExportSchema(database);
  const fs::path library = writeStore();
  struct Case {
    const char* name;
    bool fullDisk;  // otherwise the folder is made read-only
    int error;
  };
  const Case cases[] = {
      {"read-only folder", false, vt::test::LockedFolder::creationError()},
      {"full disk", true, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    database.exec("DELETE FROM titles");
    const fs::path folder = settingsFile().parent_path();
    std::optional<vt::test::SmallDisk> disk;
    if (c.fullDisk) {
      disk.emplace(folder, 64 * 1024);
      VT_REQUIRE_SMALL_DISK(*disk);
    }
    writeSettings(library, database.name());
    const std::string before = readFile(settingsFile());
    std::optional<vt::test::LockedFolder> lock;
    if (c.fullDisk) {
      std::ofstream filler(folder / "filler", std::ios::binary);
      const std::string chunk(4096, 'x');
      while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
        filler.flush();
      }
    } else {
      lock.emplace(folder);
      ASSERT_TRUE(lock->holds()) << "the settings folder could not be locked";
    }

    const Outcome outcome = run({"--cmd"});
    lock.reset();

    EXPECT_EQ(outcome.exitCode, 1) << outcome.standardError;
    const std::string& err = outcome.standardError;
    std::vector<std::string> lines = kThreeLines;
    lines.push_back("Vellumtide: Error: The settings file " + settingsFile().string() +
                    " could not be written (" + std::system_category().message(c.error) +
                    "); the settings were not saved.");
    expectInOrder(err, lines);
    EXPECT_EQ(readFile(settingsFile()), before);
    EXPECT_EQ(database.rows("SELECT Title FROM titles ORDER BY ID"),
              (std::vector<std::string>{"Metropolis", "Dune", "Emma"}))
        << "the export itself stored everything";
    disk.reset();
    fs::remove_all(folder);
  }
}

// What becomes of the settings file while a run goes on (here the run waits for a server that has
// stopped answering): the window saves a new host and a key of its own, or the user removes the
// file. The run's end leaves the file as it then is (saved, or gone, password and all) and says
// so; the run itself stored everything, so it ends with 0.
struct FileMeanwhileCase {
  const char* name;
  // Changes the file; gives what it holds afterwards, nothing when it is gone.
  std::optional<std::string> (*change)(const fs::path& file);
  const char* said;  // after the file's name
};

void PrintTo(const FileMeanwhileCase& c, std::ostream* out) {
  *out << c.name;
}

class FileChangedDuringTheRunTest : public CommandLineRunTest,
                                    public testing::WithParamInterface<FileMeanwhileCase> {};

TEST_P(FileChangedDuringTheRunTest, IsLeftAsItIsAndSaidSo) {
  VT_REQUIRE_MYSQL();
  TestDatabase database;
  vt::test::createExportSchema(database);
  vt::test::TcpProxy proxy(database.settings().host, database.settings().port);
  writeSettings(writeStore(), database.name());
  {
    plist settings(settingsFile());
    settings.root->SetString("mysqlHostName", "127.0.0.1");
    settings.root->SetInteger("mysqlPort", proxy.port());
    settings.Save();
  }
  std::optional<std::string> leftMeanwhile;
  proxy.stall();

  const Outcome outcome = start(program(), {"--cmd"}, jobEnvironment(),
                                Meanwhile{"Vellumtide: Starting Export...", [&] {
                                            leftMeanwhile = GetParam().change(settingsFile());
                                            proxy.resume();
                                          }});

  EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
  std::vector<std::string> lines = kThreeLines;
  lines.push_back("Vellumtide: The settings file " + settingsFile().string() + GetParam().said);
  expectInOrder(outcome.standardError, lines);
  if (leftMeanwhile) {
    EXPECT_EQ(readFile(settingsFile()), *leftMeanwhile);
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(settingsFile())));
  }
  EXPECT_EQ(
      std::distance(fs::directory_iterator(settingsFile().parent_path()), fs::directory_iterator()),
      leftMeanwhile ? 1 : 0)
      << "nothing beside it";
  EXPECT_EQ(database.rows("SELECT Title FROM titles ORDER BY ID"),
            (std::vector<std::string>{"Metropolis", "Dune", "Emma"}));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangedDuringTheRunTest,
    testing::Values(
        FileMeanwhileCase{"SavedByTheWindow",
                          [](const fs::path& file) -> std::optional<std::string> {
                            plist settings(file);
                            settings.root->SetString("mysqlHostName", "db.example.org");
                            settings.root->SetString("someoneElses", "kept");
                            settings.Save();
                            return readFile(file);
                          },
                          " changed while the export ran and is left as it is; the settings of "
                          "this run were not saved over it."},
        FileMeanwhileCase{"Removed",
                          [](const fs::path& file) -> std::optional<std::string> {
                            fs::remove(file);
                            return std::nullopt;
                          },
                          " was removed while the export ran and is not written again; the "
                          "settings of this run were not saved."}),
    [](const testing::TestParamInfo<FileMeanwhileCase>& caseInfo) { return caseInfo.param.name; });

// ---- a run that a signal ends ----

// A terminal of the test's own (a pseudo-terminal) for the program's standard input: the
// program's questions wait on it for an answer that never comes.
class Terminal {
 public:
  Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_.valid() && ::grantpt(master_.get()) == 0 && ::unlockpt(master_.get()) == 0) {
      name_ = ::ptsname(master_.get());
    }
  }
  // The terminal's device, empty when none could be made.
  const std::string& name() const { return name_; }

 private:
  vt::FileDescriptor master_;
  std::string name_;
};

struct EndingSignal {
  const char* name;
  bool window;
  int number;
};

void PrintTo(const EndingSignal& c, std::ostream* out) {
  *out << c.name;
}

class EndedBySignalTest : public CommandLineRunTest,
                          public testing::WithParamInterface<EndingSignal> {};

// Started without a runtime folder (as cron starts a job), a run makes one of its own. HUP, INT or
// TERM ends the run as before, by that signal, with nothing more of the run (no last log line, no
// save on closing, nothing stored), and the folder goes: the --cmd run is stopped at a question
// that waits on its terminal, the windowed one at a message box about its unreadable settings.
TEST_P(EndedBySignalTest, LeavesNoRuntimeFolder) {
  const EndingSignal& c = GetParam();
  std::optional<TestDatabase> database;
  if (c.window) {
    dir.write("home/.config/" + settingsFile().filename().string(), vt::test::kForeignText);
  } else {
    VT_REQUIRE_MYSQL();
    database.emplace();  // empty: the run asks whether to create the titles table
    writeSettings(writeStore(), database->name());
  }
  const std::string settingsBefore = readFile(settingsFile());
  const fs::path temporary = dir / "tmp";
  fs::create_directories(temporary);
  const Terminal terminal;
  ASSERT_NE(terminal.name(), "");
  vt::test::CommandOptions options;
  options.setting = {{"HOME", home.string()},
                     {"XDG_CONFIG_HOME", (home / ".config").string()},
                     {"XDG_DATA_HOME", (home / ".local/share").string()},
                     {"TMPDIR", temporary.string()}};
  options.unset = {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  if (c.window) {
    // A display that is never opened: the offscreen platform draws the window.
    options.setting["DISPLAY"] = ":99";
    options.setting["QT_QPA_PLATFORM"] = "offscreen";
  }
  options.input = terminal.name();
  std::vector<std::string> line = {program().toStdString()};
  if (!c.window) {
    line.push_back("--cmd");
  }
  vt::test::Command run(line, options);
  const fs::path movedAside = settingsFile().string() + ".bak";
  ASSERT_TRUE(vt::test::eventually([&] {
    const bool waiting =
        c.window ? fs::exists(movedAside) : run.errors().find("[y/N] ") != std::string::npos;
    return waiting || run.ended();
  })) << run.errors();
  ASSERT_FALSE(run.ended()) << run.errors();
  ASSERT_EQ(vt::test::entriesOf(temporary).size(), 1u) << "its runtime folder";

  run.signal(c.number);

  EXPECT_EQ(vt::test::described(run.finish()), "killed by signal " + std::to_string(c.number))
      << run.errors();
  EXPECT_EQ(vt::test::entriesOf(temporary), std::vector<std::string>{});
  EXPECT_EQ(run.errors().find("Vellumtide: Done."), std::string::npos) << run.errors();
  if (c.window) {
    EXPECT_FALSE(fs::exists(settingsFile())) << "no settings saved on closing";
  } else {
    EXPECT_EQ(readFile(settingsFile()), settingsBefore);
    EXPECT_EQ(database->rows("SHOW TABLES"), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignalTest,
                         testing::Values(EndingSignal{"CmdTerminated", false, SIGTERM},
                                         EndingSignal{"CmdInterrupted", false, SIGINT},
                                         EndingSignal{"CmdHungUp", false, SIGHUP},
                                         EndingSignal{"WindowTerminated", true, SIGTERM}),
                         [](const testing::TestParamInfo<EndingSignal>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

}  // namespace
