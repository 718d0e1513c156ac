// Make Script as a run: its refusals, the save dialog, the script file (put in place only by a
// run that ends well) and the schema section.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGroupBox>
#include <functional>
#include <optional>
#include <sstream>

#include "export/RunGuard.h"
#include "export/ScriptRunFixture.h"
#include "export/ScriptStatements.h"
#include "platform/FileDescriptor.h"
#include "records/modMain.h"
#include "support/SmallDisk.h"
#include "support/StoreBuilder.h"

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

// The message for a name that clients in some multi-byte character sets would misread.
std::string misreadName(const std::string& setting, const std::string& name) {
  return "The MySQL " + setting + " name \"" + name +
         "\" cannot go into a script: it ends in a non-ASCII character or has one right before a "
         "backquote, which MySQL clients reading the script in gbk, big5, sjis or cp932 misread. "
         "Export to DB can use it.";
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
      {"database name ending in a Chinese character", "\xE8\xA1\xA8", "titles", true, true,
       misreadName("database", "\xE8\xA1\xA8")},
      {"table name ending in a Polish letter", "library", "titles \xC5\x81", true, true,
       misreadName("table", "titles \xC5\x81")},
      {"table name with a Chinese character right before a backquote", "library",
       "\xE6\x9C\xAC`\\! touch /tmp/x #", true, true,
       misreadName("table", "\xE6\x9C\xAC`\\! touch /tmp/x #")},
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

// A file that cannot be created, and a folder, a pipe or a device at the chosen name (which the
// script would replace by a regular file, or never fill): the run says so before anything is
// written, and leaves what stands there as it is.
TEST_F(ScriptRunTest, AFileThatCannotBeCreatedIsReportedBeforeAnythingIsWritten) {
  const auto fifo = dir / "pipe.sql";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader that never blocks a writer: a run that wrote into the pipe would not hang.
  const FileDescriptor reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.valid());
  struct Case {
    std::filesystem::path chosen;
    const char* why;
  };
  const Case cases[] = {
      {dir / "no such folder" / "out.sql", "No such file or directory"},
      {dir.path(), "Is a directory"},
      {fifo, "it is not a regular file"},
      {"/dev/full", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.string());
    const auto before = everythingBelow(dir.path());
    dialogs->messages.clear();
    dialogs->files = {c.chosen};
    modMain::blExportBooks = true;  // no phase may run

    window->DoMakeScript();

    EXPECT_EQ(dialogs->messages, std::vector<std::string>{"Could not create the script file " +
                                                          c.chosen.string() + ": " + c.why});
    EXPECT_TRUE(statuses.empty()) << "no phase started and no final caption";
    EXPECT_EQ(window->exportText, nullptr);
    EXPECT_TRUE(window->scriptsql.empty());
    EXPECT_EQ(everythingBelow(dir.path()), before);
    EXPECT_FALSE(window->runInProgress());
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  char byte = 0;
  EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "nothing was written into the pipe";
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

// Chosen through a symbolic link, the script is written where the link leads, as a file opened
// at that name would be; the link stays.
TEST_F(ScriptRunTest, AScriptChosenThroughASymbolicLinkIsWrittenAtItsTarget) {
  std::filesystem::create_directories(dir / "scripts");
  const auto target = dir.write("scripts/library.sql", "an earlier script\n");
  std::filesystem::create_symlink("scripts/library.sql", scriptFile());
  dialogs->files.push_back(scriptFile());

  window->DoMakeScript();

  EXPECT_TRUE(dialogs->messages.empty()) << testing::PrintToString(dialogs->messages);
  EXPECT_TRUE(std::filesystem::is_symlink(scriptFile()));
  EXPECT_EQ(readFile(target), joinedLines(script::schemaLines("library", "titles")));
  EXPECT_EQ(everythingBelow(dir / "scripts").size(), 1u) << "no temporary file stays";
}

// A run that does not end well (an error, a full disk, the window closed) leaves no partial
// script: an earlier file at the chosen name keeps its bytes, nothing else appears beside it,
// and the message, where there is one, says that no script was written.
class UnfinishedScriptTest : public ScriptRunFixture {
 protected:
  UnfinishedScriptTest() : ScriptRunFixture("scripts/Vellumtide.sql") {}

  void SetUp() override {
    ScriptRunFixture::SetUp();
    std::filesystem::create_directories(scriptFile().parent_path());
  }

  // What the run said: the message of the error that ended it, or its message boxes.
  std::vector<std::string> runAndListWhatWasSaid() {
    dialogs->files.push_back(scriptFile());
    try {
      window->DoMakeScript();
    } catch (const std::exception& error) {
      return {error.what()};
    }
    return dialogs->messages;
  }

  // After the run: the earlier file as it was and alone in its folder, the script closed, the
  // run over without a "Done" status.
  void expectTheEarlierFileAlone() {
    EXPECT_EQ(readFile(scriptFile()), kEarlier);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scriptFile().parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Vellumtide.sql"}) << "no temporary file stays";
    EXPECT_EQ(window->exportText, nullptr);
    EXPECT_FALSE(window->runInProgress());
    for (const std::string& status : statuses) {
      EXPECT_FALSE(status.starts_with("Status: Done")) << status;
    }
  }

  const std::string kEarlier = "-- an earlier script\n";
};

TEST_F(UnfinishedScriptTest, LeavesNoScriptAndKeepsTheEarlierFile) {
  const auto endsSayingNoScriptWasWritten = [](const std::string& named) {
    return std::function<bool(const std::string&)>([named](const std::string& message) {
      return message.find(named) != std::string::npos &&
             message.ends_with(". No script was written.");
    });
  };
  struct Case {
    const char* name;
    std::function<void()> prepare;
    // Whether the one thing the run said (an error's message or a message box) is right; none
    // when it says nothing.
    std::function<bool(const std::string&)> message;
  };
  QMetaObject::Connection damageAt;
  const std::vector<Case> cases = {
      {"store page that cannot be read",
       [&] {
         StoreBuilder store;
         for (int i = 0; i < 400; ++i) {
           store.addTitle({.type = "Book", .title = "Title " + std::to_string(i)});
         }
         const auto file = store.write(dir / "Damaged.sqlite");
         useLibrary(file);
         modMain::blExportBooks = true;
         // After the run's check of the store, before its phase reads it.
         damageAt = QObject::connect(window.get(), &Window1::statusShown, [&, file] {
           QObject::disconnect(damageAt);
           const auto pages = pagesOf(file, "ZABSTRACTAMAZONATTRIBUTESHOLDER");
           damagePage(file, pages.leaves.at(pages.leaves.size() / 2));
         });
       },
       endsSayingNoScriptWasWritten("malformed")},
      {"title whose UUID cannot be a file name",
       [&] {
         StoreBuilder store;
         store.addTitle({.type = "Book", .title = "Fine", .uuid = "T-FINE"});
         store.addTitle(
             {.type = "Book", .title = "Escaping", .uuid = "../escaped", .cover = "bytes"});
         useLibrary(store.write(dir / "Escaping.sqlite"));
         std::filesystem::create_directories(dir / "covers");
         modMain::ImageExportDir = dir / "covers";
         modMain::blExportBooks = modMain::blExportImages = true;
       },
       endsSayingNoScriptWasWritten("../escaped")},
      {"window closed during the run",
       [&] {
         StoreBuilder store;
         store.addTitle({.type = "Book", .title = "One"});
         store.addTitle({.type = "Book", .title = "Two"});
         useLibrary(store.write(dir / "Closed.sqlite"));
         modMain::blExportBooks = true;
         QObject::connect(window.get(), &Window1::statusShown, [this](const QString& text) {
           if (text == "Status: Processing Books... 2") {
             window->close();  // held back until the run has ended
           }
         });
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("scripts/Vellumtide.sql", kEarlier);
    dialogs->messages.clear();
    statuses.clear();
    c.prepare();

    const std::vector<std::string> said = runAndListWhatWasSaid();

    if (c.message) {
      ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
      EXPECT_TRUE(c.message(said[0])) << said[0];
    } else {
      EXPECT_TRUE(said.empty()) << testing::PrintToString(said);
    }
    expectTheEarlierFileAlone();
  }
}

TEST_F(UnfinishedScriptTest, AFullDiskLeavesNoScriptAndKeepsTheEarlierFile) {
  SmallDisk disk(scriptFile().parent_path(), 16 * 1024);
  VT_REQUIRE_SMALL_DISK(disk);
  dir.write("scripts/Vellumtide.sql", kEarlier);
  StoreBuilder store;
  for (int i = 0; i < 100; ++i) {
    store.addTitle({.type = "Book", .title = "Title " + std::to_string(i)});
  }
  useLibrary(store.write(dir / "Library.sqlite"));
  modMain::blExportBooks = true;

  EXPECT_EQ(runAndListWhatWasSaid(),
            std::vector<std::string>{"Could not write the script file " + scriptFile().string() +
                                     ": No space left on device. No script was written."});
  expectTheEarlierFileAlone();
  EXPECT_EQ(statuses.back(), "Status: Ready") << "no phase's status stays";
}

// Without an earlier file, nothing stands at the chosen name afterwards.
TEST_F(UnfinishedScriptTest, LeavesNothingWhereNoFileWasBefore) {
  StoreBuilder store;
  store.addTitle({.type = "Book", .title = "Escaping", .uuid = "a/b", .cover = "bytes"});
  useLibrary(store.write(dir / "Escaping.sqlite"));
  std::filesystem::create_directories(dir / "covers");
  modMain::ImageExportDir = dir / "covers";
  modMain::blExportBooks = modMain::blExportImages = true;

  const std::vector<std::string> said = runAndListWhatWasSaid();

  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].ends_with(". No script was written.")) << said[0];
  EXPECT_TRUE(std::filesystem::is_empty(scriptFile().parent_path()));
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
