#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "export/ThrowawayServer.h"
#include "support/EngineFixture.h"
#include "support/StoreBuilder.h"
#include "support/TestMySql.h"

namespace vt::test {

using Strings = std::vector<std::string>;

// Where a test's export writes: the shared test server or a throwaway one started with the given
// options, and the engine of its titles table.
struct ExportTarget {
  const char* name;
  std::vector<std::string> serverOptions;  // none: a database of the shared test server
  const char* titlesEngine = "InnoDB";
  // Off: the run's rows go as SQL text, as they do to a server that takes no arrays (MySQL).
  bool arrays = true;
};
// Names the target in gtest's messages.
inline void PrintTo(const ExportTarget& target, std::ostream* out) {
  *out << target.name;
}

// One book of a test's store, with what the checks compare.
struct Book {
  std::string title;  // "Book 0001": the store's order is the order of these names
  std::string uuid;
  std::string asin;
  std::string publisher;
  double created = 0;  // seconds since 2001, as the store holds it
  std::optional<std::string> description;
  std::string cover;  // the cover image's bytes, one of its own for each book
};

// `count` books numbered from `first`, every one with the publisher and a cover.
std::vector<Book> books(int count, const std::string& publisher, int first = 1);

// Export to DB of Book titles (and one album after them, so a next media type follows) into a
// database of its own, the five tables created anew for each run, covers exported.
class TitleBatchFixture : public EngineFixture {
 protected:
  // Starts the target's server (when it is a throwaway one) and creates the database and its
  // tables; the test stops with a failure when this fails.
  void useTarget(const ExportTarget& target);
  // The five tables dropped and created afresh, the titles table in the target's engine, and the
  // cover folder emptied.
  void recreateTables();
  // Writes a store of the books and the albums (or the one album "Album") and makes it the
  // library.
  void useStore(const std::vector<Book>& store, const std::vector<Book>& albums = {});
  // A first export of the books, which must store every one of them without a question; its
  // covers are removed again, so the checks after a second export see only that one's covers.
  void exportFirst(const std::vector<Book>& first);
  // Runs Export to DB, with the window's statuses and questions of the run before cleared.
  void runExport();

  // The statuses of the Book phase: its announcement, then the row status after each of the
  // first `rowsDone` titles.
  static Strings bookRowStatuses(int rowsDone);
  // The statuses of the album's phase and the final status.
  static Strings musicAndDone(int totalItems);

  // What the titles table holds for books: "UUID|Title|ASIN|Publisher|systemCreated" sorted, one
  // per row.
  Strings storedBooks() const;
  static Strings expectedRows(const std::vector<Book>& stored);
  // The key of each book's row; fails the test when a UUID has more than one row.
  std::map<std::string, std::string> keysByUuid() const;
  // The cover files exported, by file name, with their bytes.
  std::map<std::string, std::string> coverFiles() const;
  // Exactly the given books have cover files, each named after the key of its row.
  void expectCoversNamedByKeys(const std::vector<Book>& covered) const;

  std::filesystem::path images() const { return dir / "images"; }

  std::optional<ThrowawayServer> server;
  // Read and written on connections of the test's own (each statement committed at once), so
  // the checks see exactly what the export committed. Dropped before the server stops.
  std::optional<TestDatabase> db;
  std::string titlesEngine = "InnoDB";
  // The list's rows when the Book phase showed its closing status.
  Strings listAtBookClose;
  int storeCount = 0;
};

}  // namespace vt::test
