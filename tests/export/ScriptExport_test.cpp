// Make Script as a run: its refusals, the save dialog, the script file and the schema section.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <sstream>

#include "export/RunGuard.h"
#include "export/ScriptRunFixture.h"
#include "export/ScriptStatements.h"
#include "records/modMain.h"

namespace vt::test {
namespace {

std::string caption(Window1& window) {
  return window.control<QGroupBox>("gbStatus").title().toStdString();
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

class ScriptRunTest : public ScriptRunFixture {
 protected:
  ScriptRunTest() : ScriptRunFixture("out.sql") {}

  void SetUp() override {
    ScriptRunFixture::SetUp();
    // With no phase chosen the library file is only checked for, never read.
    useLibrary(dir.write("Library.sqlite", "not read"));
  }
};

TEST_F(ScriptRunTest, WithNoPhaseTheScriptIsTheSchemaAloneAndTheCountIsZero) {
  modMain::mysqlHostName.clear();  // not needed for a script
  modMain::mysqlUser.clear();
  window->totalItems = 7;
  dialogs->files.push_back(scriptFile());

  window->DoMakeScript();

  EXPECT_EQ(readFile(scriptFile()), joinedLines(script::schemaLines("library", "titles")));
  ASSERT_EQ(dialogs->saveFileRequests.size(), 1u);
  EXPECT_EQ(dialogs->saveFileRequests[0].prompt, "Save Script As");
  EXPECT_EQ(dialogs->saveFileRequests[0].title, "Vellumtide");
  EXPECT_EQ(dialogs->saveFileRequests[0].suggestedName, "Vellumtide.sql");
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_EQ(statuses, std::vector<std::string>{"Status: Done. 0 processed."});
  EXPECT_EQ(window->totalItems, 0);
  EXPECT_EQ(window->exportfile, scriptFile());
  EXPECT_EQ(window->exportText, nullptr) << "the file is closed at the end of the run";
  EXPECT_EQ(window->scriptsql, script::schemaLines("library", "titles").back());
  EXPECT_FALSE(window->runInProgress());
}

TEST_F(ScriptRunTest, AnExistingFileIsReplaced) {
  dir.write("out.sql", std::string(100000, 'x'));
  dialogs->files.push_back(scriptFile());
  window->DoMakeScript();
  EXPECT_EQ(readFile(scriptFile()), joinedLines(script::schemaLines("library", "titles")));
}

TEST_F(ScriptRunTest, SchemaSectionWritesOneLinePerStatementEndingInALineFeed) {
  modMain::mysqlDBName = "my db";
  modMain::mysqlTable = "books";
  auto stream = std::make_unique<std::ostringstream>();
  const std::ostringstream* text = stream.get();
  window->exportText = std::move(stream);

  window->CreateDBScript();

  const auto lines = script::schemaLines("my db", "books");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(text->str(), joinedLines(lines));
  EXPECT_EQ(lines[0], "SET NAMES utf8mb4;");
  EXPECT_EQ(lines[3], "USE `my db`;");
  EXPECT_EQ(window->scriptsql, lines.back());
}

TEST_F(ScriptRunTest, RefusesWithoutDatabaseTableOrLibraryAndLeavesTheCaption) {
  struct Case {
    const char* name;
    std::string database;
    std::string table;
    bool library;
    bool libraryExists;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no database", "", "titles", true, true, "Required MySQL options are missing!"},
      {"no table", "library", "", true, true, "Required MySQL options are missing!"},
      {"line feed in the database name", "library\nDROP", "titles", true, true,
       "The MySQL database name holds a line break or another control character!"},
      {"delete character in the table name", "library", "tit\x7fles", true, true,
       "The MySQL table name holds a line break or another control character!"},
      {"no library file", "library", "titles", false, false,
       "The specified Delicious Library file does not exist! "},
      {"library file missing", "library", "titles", true, false,
       "The specified Delicious Library file does not exist! "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modMain::mysqlDBName = c.database;
    modMain::mysqlTable = c.table;
    modMain::deliciousLibraryFile.reset();
    if (c.library) {
      modMain::deliciousLibraryFile = c.libraryExists ? dir / "Library.sqlite" : dir / "gone.db";
    }
    dialogs->messages.clear();
    dialogs->files = {scriptFile()};
    window->setStatusCaption("Status: Ready");
    statuses.clear();
    window->totalItems = 3;

    window->DoMakeScript();

    EXPECT_EQ(dialogs->messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(dialogs->saveFileRequests.empty()) << "no dialog";
    EXPECT_FALSE(std::filesystem::exists(scriptFile()));
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(caption(*window), "Status: Ready");
    EXPECT_EQ(window->totalItems, 0);
    EXPECT_FALSE(window->runInProgress());
  }
}

TEST_F(ScriptRunTest, ACancelledDialogEndsTheRunSilently) {
  window->setStatusCaption("Status: Ready");
  statuses.clear();
  window->exportfile = dir / "earlier.sql";

  window->DoMakeScript();  // no prepared file: the dialog is cancelled

  EXPECT_EQ(dialogs->saveFileRequests.size(), 1u);
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(caption(*window), "Status: Ready");
  EXPECT_EQ(window->exportfile, std::nullopt);
  const auto files = std::distance(std::filesystem::directory_iterator(dir.path()),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 1) << "only the library file: no script was made";
}

TEST_F(ScriptRunTest, AFileThatCannotBeCreatedIsReportedBeforeAnythingIsWritten) {
  const auto unreachable = dir / "no such folder" / "out.sql";
  dialogs->files.push_back(unreachable);
  modMain::blExportBooks = true;  // no phase may run

  window->DoMakeScript();

  EXPECT_EQ(dialogs->messages,
            std::vector<std::string>{"Could not create the script file " + unreachable.string() +
                                     ": No such file or directory"});
  EXPECT_TRUE(statuses.empty()) << "no phase started and no final caption";
  EXPECT_EQ(window->exportText, nullptr);
  EXPECT_TRUE(window->scriptsql.empty());
  EXPECT_FALSE(window->runInProgress());
}

TEST_F(ScriptRunTest, TheLibraryFileItselfIsNeverReplacedByTheScript) {
  const auto library = *modMain::deliciousLibraryFile;
  dialogs->files.push_back(dir.path() / "." / "Library.sqlite");

  window->DoMakeScript();

  EXPECT_EQ(dialogs->messages,
            std::vector<std::string>{"Could not create the script file " +
                                     (dir.path() / "." / "Library.sqlite").string() +
                                     ": it is the library file being exported"});
  EXPECT_EQ(readFile(library), "not read");
  EXPECT_TRUE(statuses.empty());
}

TEST_F(ScriptRunTest, AFailedWriteIsReportedAndNotTakenForSuccess) {
  ASSERT_TRUE(std::filesystem::exists("/dev/full")) << "the full device stands in for a full disk";
  dialogs->files.push_back(std::filesystem::path("/dev/full"));

  window->DoMakeScript();

  EXPECT_EQ(dialogs->messages,
            std::vector<std::string>{
                "Could not write the script file /dev/full: No space left on device"});
  EXPECT_TRUE(statuses.empty()) << "no final caption";
  EXPECT_EQ(window->exportText, nullptr);
  EXPECT_FALSE(window->runInProgress());
}

TEST_F(ScriptRunTest, DoesNothingWhileAnotherRunIsInProgress) {
  dialogs->files.push_back(scriptFile());
  {
    RunGuard otherRun(*window);
    window->DoMakeScript();
    EXPECT_TRUE(window->runInProgress());
  }
  EXPECT_TRUE(dialogs->saveFileRequests.empty());
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_TRUE(statuses.empty());
  EXPECT_FALSE(std::filesystem::exists(scriptFile()));

  window->DoMakeScript();  // once that run has ended, a new one goes ahead
  EXPECT_TRUE(std::filesystem::exists(scriptFile()));
}

}  // namespace
}  // namespace vt::test
