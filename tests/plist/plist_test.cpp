#include "plist/plist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Errors.h"
#include "support/FailingWrites.h"
#include "support/LockedFolder.h"
#include "support/PlistText.h"
#include "support/TempDir.h"
#include "support/UnprivilegedUser.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

const std::string kClosing = "</dict>\n</plist>\n";

std::vector<std::string> folderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(PlistDocumentTest, MissingFileReportsItsPathAndSavesSixLines) {
  TempDir dir;
  const auto file = dir / "Vellumtide.plist";
  plist document(file);
  EXPECT_TRUE(document.error);
  EXPECT_EQ(document.errorMessage, file.string() + " does not exist");
  EXPECT_EQ(document.root->name, "root");
  EXPECT_EQ(document.root->count(), 0);
  EXPECT_FALSE(document.unreadable());

  document.Save();
  EXPECT_EQ(readFile(file), defaultPlistHeader() + kClosing);
  EXPECT_EQ(document.errorMessage, file.string() + " does not exist");  // a save clears nothing
}

TEST(PlistDocumentTest, EmptyFileReadsLikeAMissingOne) {
  TempDir dir;
  const auto file = dir.write("empty.plist", "");
  plist document(file);
  EXPECT_FALSE(document.unreadable());
  EXPECT_EQ(document.root->count(), 0);
  document.root->SetString("a", "b");
  document.Save();
  EXPECT_EQ(readFile(file),
            defaultPlistHeader() + "\t<key>a</key>\n\t<string>b</string>\n" + kClosing);
}

// A file that is there but cannot be opened is no document to read, and none to replace: it is
// marked, with the reason, and its root is empty. A pipe is never opened (open() would wait for a
// writer), and no file is read when modes keep its reader out.
TEST(PlistDocumentTest, AFileThatCannotBeOpenedIsMarkedWithWhy) {
  TempDir dir;
  const UnprivilegedUser user;
  ASSERT_EQ(user.failure(), "");
  ASSERT_EQ(::mkfifo((dir / "fifo.plist").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.plist");
  const auto locked = dir.write("locked.plist", defaultPlistHeader() + kClosing);
  user.takeOver(dir.path());
  fs::permissions(locked, fs::perms::none);
  struct Case {
    fs::path file;
    std::string why;
  };
  const Case cases[] = {
      {dir / "fifo.plist", "not a regular file"},
      {dir / "folder.plist", "not a regular file"},
      {locked, std::system_category().message(EACCES)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    ActingAs unprivileged(user);
    ASSERT_TRUE(unprivileged.holds()) << unprivileged.failure();
    plist document(c.file);
    EXPECT_TRUE(document.error);
    EXPECT_EQ(document.errorMessage, c.file.string() + " could not be opened");
    EXPECT_TRUE(document.cannotBeOpened());
    EXPECT_EQ(document.openFailure(), c.why);
    EXPECT_FALSE(document.unreadable());
    EXPECT_EQ(document.root->count(), 0);
    EXPECT_EQ(document.root->GetString("a"), "");
    EXPECT_EQ(document.errorMessage, "Key a does not exist");
  }
  plist readable(dir.write("readable.plist", defaultPlistHeader() + kClosing));
  EXPECT_FALSE(readable.cannotBeOpened());
  EXPECT_EQ(readable.openFailure(), "");
}

// A root dictionary that never closes: the file was cut short, and what was read is only part
// of it. The whole file is unreadable rather than read as if that part were all.
TEST(PlistDocumentTest, AFileCutInsideItsRootDictionaryIsUnreadable) {
  const std::string opening = defaultPlistHeader() +
                              "\t<key>mysqlHostName</key>\n\t<string>db</string>\n"
                              "\t<key>mysqlUser</key>\n";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"right after the dictionary opens", defaultPlistHeader()},
      {"after a key", opening},
      {"in a value", opening + "\t<string>libr"},
      {"in a value over several lines", opening + "\t<string>one\ntwo\n"},
      {"inside a nested dictionary", opening + "\t<dict>\n\t\t<key>a</key>\n\t\t<true/>\n"},
      {"before the last line", opening + "\t<string>librarian</string>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir.write("cut.plist", c.text);
    plist document(file);
    EXPECT_TRUE(document.unreadable());
    EXPECT_FALSE(document.cannotBeOpened());
    EXPECT_EQ(document.errorMessage,
              file.string() + " cannot be read: it ends before its root dictionary is closed");
    EXPECT_EQ(document.root->count(), 0) << "nothing of the part that was read";
  }

  // Cut between the dictionary's end and the end of <plist>: the settings are all there, but XML
  // takes no file whose root element never closes.
  TempDir dir;
  const auto cutAfterTheDictionary =
      dir.write("cut.plist", opening + "\t<string>librarian</string>\n</dict>\n");
  plist cut(cutAfterTheDictionary);
  EXPECT_TRUE(cut.unreadable());
  EXPECT_EQ(cut.errorMessage, cutAfterTheDictionary.string() +
                                  " cannot be read: it ends before its <plist> element is closed");
  EXPECT_EQ(cut.root->count(), 0);

  // Closed, the same file reads whole.
  plist whole(dir.write("whole.plist", opening + "\t<string>librarian</string>\n" + kClosing));
  EXPECT_FALSE(whole.unreadable());
  EXPECT_FALSE(whole.error);
  EXPECT_EQ(whole.root->GetString("mysqlUser"), "librarian");
}

// A file whose root is no dictionary: another element, a dictionary inside an array, XML in an
// encoding other than UTF-8, or no XML at all.
TEST(PlistDocumentTest, FileWithoutARootDictionaryIsNotAPlistFile) {
  const char* openings[] = {
      "<?xml version=\"1.0\"?>\n<DICT>",
      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<array>\n<dict>",
      "<?xml version=\"1.0\"?>\n<array>\n<dict>",
      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<string>x</string>\n<dict>",
      "<?xml version=\"1.0\"?>\n<plist/>\n<dict>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist version=\"1.0\">\n<dict>",
      "bplist00\n<dict>",
  };
  for (const char* opening : openings) {
    SCOPED_TRACE(opening);
    TempDir dir;
    const std::string old =
        std::string(opening) + "\n\t<key>a</key>\n\t<string>b</string>\n</dict>\n";
    const auto file = dir.write("p.plist", old);
    plist document(file);
    EXPECT_TRUE(document.error);
    EXPECT_EQ(document.errorMessage, "Not a plist file");
    EXPECT_TRUE(document.unreadable());
    EXPECT_EQ(document.root->name, "root");
    EXPECT_EQ(document.root->GetString("a"), "");
    EXPECT_EQ(document.errorMessage, "Key a does not exist");
    EXPECT_THROW(document.root->GetBoolean("a"), KeyNotFoundError);

    document.root->SetString("new", "entry");
    document.Save();
    EXPECT_EQ(readFile(file), old + "\t<key>new</key>\n\t<string>entry</string>\n" + kClosing);
  }
}

// However the root dictionary is written, what stands before its entries is saved as it stood,
// and the file ends as it began: in a <plist> element or as the dictionary alone.
TEST(PlistDocumentTest, ARootDictionaryWrittenInAnyFormReadsAndSavesWhole) {
  struct Case {
    const char* opening;  // up to the root's entries
    const char* closing;  // after them
    const char* savedOpening;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n\t<dict>\n", "\t</dict>\n</plist>\n",
       "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n\t<dict>\n"},
      {"<plist version=\"1.0\"><dict >", "</dict></plist>", "<plist version=\"1.0\"><dict >\n"},
      {"<plist\n  version=\"1.0\"\n><dict\n id='root'\n>\n", "</dict\n></plist\n>",
       "<plist\n  version=\"1.0\"\n><dict\n id='root'\n>\n"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE plist PUBLIC "
       "\"-//A//B\"\r\n"
       "  \"x.dtd\" [ <!-- ] > --> <!ATTLIST string note CDATA \"]>\"> ]>\r\n<plist>\r\n<dict>\r\n",
       "</dict>\r\n</plist>\r\n",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE plist PUBLIC "
       "\"-//A//B\"\n"
       "  \"x.dtd\" [ <!-- ] > --> <!ATTLIST string note CDATA \"]>\"> ]>\n<plist>\n<dict>\n"},
      {"<!-- a dictionary alone -->\n<dict>\n", "</dict>\n",
       "<!-- a dictionary alone -->\n<dict>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opening);
    TempDir dir;
    const auto file =
        dir.write("p.plist", std::string(c.opening) + "<key>a</key><string>b</string>" + c.closing);
    plist document(file);
    EXPECT_FALSE(document.error) << document.errorMessage;
    EXPECT_EQ(document.root->GetString("a"), "b");
    document.Save();
    const bool alone = std::string(c.closing).find("plist") == std::string::npos;
    EXPECT_EQ(readFile(file), std::string(c.savedOpening) +
                                  "\t<key>a</key>\n\t<string>b</string>\n" +
                                  (alone ? "</dict>\n" : kClosing));
    plist again(file);
    EXPECT_FALSE(again.error) << again.errorMessage;
    EXPECT_EQ(again.root->GetString("a"), "b");
  }

  // A root without entries written "<dict/>" opens so that entries can follow.
  TempDir dir;
  const auto file = dir.write("empty.plist", "<plist version=\"1.0\">\n<dict/>\n</plist>\n");
  plist document(file);
  EXPECT_FALSE(document.error) << document.errorMessage;
  EXPECT_EQ(document.root->count(), 0);
  document.root->SetString("a", "b");
  document.Save();
  EXPECT_EQ(readFile(file),
            "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<string>b</string>\n" + kClosing);
}

// Containers nested as deep as the reader follows read back whole; deeper ones make the file
// unreadable instead of exhausting the stack.
TEST(PlistDocumentTest, NestingBeyondTheLimitMakesTheFileUnreadable) {
  // Each dict holds its entry under a key; the arrays stand under one key of the root.
  const auto nested = [](int levels, const std::string& open, const std::string& close) {
    std::string text = open == "<array>\n" ? "<dict>\n<key>k</key>\n" : "<dict>\n";
    for (int i = 0; i < levels; ++i) {
      text += open;
    }
    text += (open.find("<dict>") != std::string::npos ? "<key>k</key>\n" : "") +
            std::string("<string>deepest</string>\n");
    for (int i = 0; i < levels; ++i) {
      text += close;
    }
    return text + "</dict>\n";
  };
  struct Case {
    const char* name;
    std::string text;
    bool unreadable;
  };
  const int limit = plistDict::kMaxNesting;
  const Case cases[] = {
      {"dicts at the limit", nested(limit, "<key>k</key>\n<dict>\n", "</dict>\n"), false},
      {"arrays at the limit", nested(limit, "<array>\n", "</array>\n"), false},
      {"dicts one beyond", nested(limit + 1, "<key>k</key>\n<dict>\n", "</dict>\n"), true},
      {"arrays one beyond", nested(limit + 1, "<array>\n", "</array>\n"), true},
      // Twenty thousand lines that each open an array and never close it.
      {"twenty thousand",
       [] {
         std::string text = "<dict>\n<key>k</key>\n";
         for (int i = 0; i < 20000; ++i) {
           text += "<array>\n";
         }
         return text;
       }(),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir.write("deep.plist", c.text);
    plist document(file);
    EXPECT_EQ(document.unreadable(), c.unreadable);
    if (c.unreadable) {
      EXPECT_EQ(document.errorMessage, file.string() +
                                           " cannot be read: containers nested "
                                           "deeper than 256 levels");
      EXPECT_EQ(document.root->count(), 0);
      continue;
    }
    EXPECT_FALSE(document.error);
    const plistDict* node = document.root.get();
    int depth = 0;
    while (node->count() == 1) {
      const plistDict* inner = node->child(node->types.begin()->first);
      if (inner == nullptr) {
        break;
      }
      node = inner;
      ++depth;
    }
    ASSERT_EQ(node->values.size(), 1u);
    EXPECT_EQ(node->values.begin()->second, "deepest");
    EXPECT_EQ(depth, limit);
    document.Save();
    plist again(file);
    EXPECT_FALSE(again.unreadable());
  }
}

TEST(PlistDocumentTest, HeaderLinesAreKeptAndLinesAfterTheRootAreDropped) {
  TempDir dir;
  const std::string header =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<!-- written by hand -->\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n";
  const auto file = dir.write("h.plist", header +
                                             "\t<key>a</key>\n\t<string>b</string>\n</dict>\n"
                                             "</plist>\n<!-- trailing -->\n");
  plist document(file);
  EXPECT_FALSE(document.error);
  document.Save();
  EXPECT_EQ(readFile(file), header + "\t<key>a</key>\n\t<string>b</string>\n" + kClosing);

  const auto bare = dir.write("bare.plist", "<dict>\n\t<key>a</key>\n\t<true/>\n</dict>\n");
  plist bareDocument(bare);
  EXPECT_FALSE(bareDocument.error);
  bareDocument.Save();
  EXPECT_EQ(readFile(bare), "<dict>\n\t<key>a</key>\n\t<true/>\n</dict>\n");
}

TEST(PlistDocumentTest, MissingFileIsReadFromTheFallbackAndSavedToItself) {
  TempDir dir;
  const auto fallback = dir.write(
      "defaults.plist", defaultPlistHeader() + "\t<key>a</key>\n\t<string>b</string>\n" + kClosing);
  const auto file = dir / "user.plist";
  plist document(file, fallback);
  EXPECT_FALSE(document.error);
  EXPECT_EQ(document.root->GetString("a"), "b");
  document.Save();
  EXPECT_EQ(readFile(file), readFile(fallback));
}

TEST(PlistDocumentTest, NoFileIsAnAbsentObject) {
  EXPECT_THROW(plist{fs::path()}, AbsentObjectError);
}

TEST(PlistDocumentTest, SaveReplacesTheFileAtomicallyWithOwnerOnlyPermissions) {
  TempDir dir;
  const auto file = dir.write("Vellumtide.plist", defaultPlistHeader() +
                                                      "\t<key>mysqlPass</key>\n"
                                                      "\t<string>old</string>\n" +
                                                      kClosing);
  fs::permissions(file, fs::perms(0644));
  plist document(file);
  document.root->SetString("mysqlPass", "s3cret");
  document.Save();
  EXPECT_FALSE(document.error) << document.errorMessage;
  EXPECT_EQ(document.saveFailure(), "");
  EXPECT_EQ(permissions(file), 0600u);
  EXPECT_EQ(readFile(file), defaultPlistHeader() +
                                "\t<key>mysqlPass</key>\n"
                                "\t<string>s3cret</string>\n" +
                                kClosing);
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"Vellumtide.plist"});

  // A new file gets the same permissions.
  plist fresh(dir / "new.plist");
  fresh.Save();
  EXPECT_EQ(permissions(dir / "new.plist"), 0600u);
}

class PlistFailedSaveTest : public testing::TestWithParam<FailingWrite> {};

// A save that cannot write its file sets the document's own message, keeps the system's reason
// for saveFailure(), and leaves everything below the folder as it was: what stood there keeps
// its bytes and no temporary file remains.
TEST_P(PlistFailedSaveTest, ReportsWhyAndLeavesNoTrace) {
  const FailingWrite& c = GetParam();
  TempDir dir;
  const fs::path file = c.target(dir);
  const auto before = everythingBelow(dir.path());
  plist document(file);
  document.root->SetString("a", "b");
  std::optional<LockedFolder> lock = lockFor(c, file);
  if (lock) {
    ASSERT_TRUE(lock->holds()) << "the folder could not be locked";
  }

  document.Save();
  lock.reset();

  EXPECT_TRUE(document.error);
  EXPECT_EQ(document.errorMessage, "Could not open file for saving");
  EXPECT_EQ(document.saveFailure(), c.reason());
  EXPECT_EQ(everythingBelow(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(EveryFailingStep, PlistFailedSaveTest, testing::ValuesIn(failingWrites()),
                         failingWriteName);

// The reason belongs to the last save: one that writes the file clears it, while the document's
// error state stays as the failed save left it (a save clears nothing there).
TEST(PlistDocumentTest, ASaveThatWritesClearsTheReasonOfTheFailedOneBefore) {
  TempDir dir;
  const auto folder = dir / "settings";
  fs::create_directory(folder);
  plist document(folder / "Vellumtide.plist");
  EXPECT_EQ(document.saveFailure(), "") << "no save has run";
  {
    LockedFolder lock(folder);
    ASSERT_TRUE(lock.holds()) << "the folder could not be locked";
    document.Save();
  }
  EXPECT_EQ(document.saveFailure(), std::system_category().message(LockedFolder::creationError()));

  document.Save();
  EXPECT_EQ(document.saveFailure(), "");
  EXPECT_EQ(readFile(folder / "Vellumtide.plist"), defaultPlistHeader() + kClosing);
  EXPECT_TRUE(document.error);
  EXPECT_EQ(document.errorMessage, "Could not open file for saving");
}

// Whether the file still holds what the document last read from it or wrote into it: another
// program's save shows, the same bytes written again do not.
TEST(PlistDocumentTest, ChangedOnDiskComparesTheFileWithWhatTheDocumentLastReadOrWrote) {
  const std::string settings =
      defaultPlistHeader() + "\t<key>mysqlHostName</key>\n\t<string>db</string>\n" + kClosing;
  struct Case {
    const char* name;
    bool existsWhenRead;
    bool savedByTheDocument;
    void (*meanwhile)(const fs::path& file, const std::string& bytes);
    bool changed;
  };
  const auto nothing = [](const fs::path&, const std::string&) {};
  const auto sameBytesAgain = [](const fs::path& file, const std::string& bytes) {
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << bytes;
  };
  const auto anotherSave = [](const fs::path& file, const std::string&) {
    plist other(file);
    other.root->SetString("someoneElses", "new");
    other.Save();
  };
  const auto removed = [](const fs::path& file, const std::string&) { fs::remove(file); };
  const auto aFolderInItsPlace = [](const fs::path& file, const std::string&) {
    fs::remove(file);
    fs::create_directory(file);
  };
  const Case cases[] = {
      {"read, untouched", true, false, nothing, false},
      {"read, the same bytes written again", true, false, sameBytesAgain, false},
      {"read, saved by another", true, false, anotherSave, true},
      {"read, removed", true, false, removed, true},
      {"read, a folder in its place", true, false, aFolderInItsPlace, true},
      {"missing, still missing", false, false, nothing, false},
      {"missing, saved by another", false, false, anotherSave, true},
      {"saved, untouched", true, true, nothing, false},
      {"saved, saved by another", false, true, anotherSave, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "Vellumtide.plist";
    if (c.existsWhenRead) {
      dir.write("Vellumtide.plist", settings);
    }
    plist document(file);
    if (c.savedByTheDocument) {
      document.root->SetString("mysqlUser", "reader");
      document.Save();
      ASSERT_EQ(document.saveFailure(), "");
    }
    c.meanwhile(file, fs::exists(file) ? readFile(file) : std::string());
    EXPECT_EQ(document.changedOnDisk(), c.changed);
  }
}

}  // namespace
}  // namespace vt::test
