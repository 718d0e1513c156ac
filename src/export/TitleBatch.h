#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "export/PhaseLoop.h"
#include "export/PhaseShortfalls.h"
#include "records/ArrayStatement.h"
#include "records/MediaItem.h"
#include "records/MySqlConnection.h"
#include "records/TitleColumns.h"
#include "records/TitleKeys.h"

namespace vt {

class ExportSurface;
struct BatchSupport;

// The titles of Export to DB's titles phase, sent to MySQL in batches: new titles as one
// multi-row INSERT (each key follows from the first where the server hands out consecutive keys,
// otherwise one INSERT each), titles that have a row as Save's UPDATE of each row, all of them in
// one request, so the table's triggers fire as for the titles' own saves (on MariaDB both go as
// arrays of one prepared statement). While the server stores one batch, the titles of the batch
// before are reported and the next batch is read. A batch that the server refuses is taken back
// (to the savepoint set before it) and each of its titles saved on its own when it is reported,
// so the failing title is found and asked about and the titles after a No are never written.
// Where the titles table takes no batches (an engine without transactions) every title is a
// batch of one, saved as it is reported.
class TitleBatch final : public RowBatch {
 public:
  // keys: the run's index of the titles table's keys, read when the first title is read and
  // kept for the run's later phases into the same table (each phase adds the titles it inserts);
  // read afresh where the phase's database or table differs.
  TitleBatch(ExportSurface& surface, std::string mediaType, std::optional<TitleKeys>& keys);

  bool accepts(const QueryResult& row) override;
  void stage(const QueryResult& row) override;
  bool full() const override;
  void send() override;
  std::size_t sent() const override { return ready_ ? ready_->titles.size() : 0; }
  bool report(std::size_t i) override;
  void keepFirst(std::size_t count) override;
  void reported() override;
  bool pending() const override;
  void settle() noexcept override;

  // The covers of the phase that could not be written.
  const LostCovers& lostCovers() const { return lostCovers_; }

 private:
  struct Staged {
    MediaItem title;
    bool isNew = false;
    std::string storeCreated;  // systemCreated as the store holds it, before Save converts it
    std::size_t bytes = 0;     // what it adds to a statement, at most
  };
  enum class Sending {
    Underway,      // the batch's statement is on its way
    Stored,        // every title of the batch is stored and has its key
    EachOnItsOwn,  // each title is saved when it is reported
  };
  // What the phase has learnt from the server's answers: the keys of new rows, and the warnings
  // of the statements. Rolling back to a savepoint forgets all it learnt after the savepoint was
  // set, as the server forgets the rows.
  struct Learnt {
    TitleKeys::Mark keys = 0;
    MySqlConnection::Warnings warnings;
  };
  struct Batch {
    std::vector<Staged> titles;
    // Underway, it goes as arrays exactly when arrays_ is set: through arrayStatement of its kind.
    Sending sending = Sending::EachOnItsOwn;
    std::vector<std::int64_t> keys;   // the keys of known titles, as the arrays send them
    const char* savepoint = nullptr;  // set on the server just before the batch went
    Learnt learntBefore;              // when it went
  };

  TitleKeys& keys();
  Learnt learnt();
  // Rolls the server back to the batch's savepoint, and forgets what was learnt since.
  void rollBackTo(const Batch& batch);
  // found: the UUID's answer in the index of keys, where accepts() asked already.
  void prepare(const QueryResult& row, std::string uuid,
               std::optional<TitleKeys::Lookup> found = std::nullopt);
  void startSending(Batch& batch);
  void waitForTheAnswer(Batch& batch);
  bool insertEachNewTitle(Batch& batch);
  bool startArrays(Batch& batch);
  ArrayStatement& arrayStatement(bool newTitles);
  bool findNewKeys(Batch& batch, std::int64_t first);
  // The index of keys learns the keys of new titles just stored, under their UUIDs as the server
  // stored them, which may not be as they were sent (a server that is not strict cuts a UUID too
  // long for its column): read back where the statements drew warnings since warningsBefore.
  void learnNewKeys(std::span<const Staged> stored, std::uint64_t warningsBefore);
  // An INSERT of titles first to end of the batch, their keys named or left to the server.
  std::string rowsStatement(const Batch& batch, std::size_t first, std::size_t end,
                            bool withKeys) const;
  // The UPDATEs of titles first to end of the batch, each ended by ';'.
  std::string updatesStatement(const Batch& batch, std::size_t first, std::size_t end) const;
  titles::AppendValue appendEscaped() const;
  void takeBack(Batch& batch);

  ExportSurface& surface_;
  MySqlConnection& db_;
  std::string mediaType_;
  std::string table_;
  const BatchSupport* support_ = nullptr;      // the connection's, taken at the first title
  bool arrays_ = false;                        // asked at the first title as well
  std::optional<ArrayStatement> insertNew_;    // prepared at the first batch of new titles
  std::optional<ArrayStatement> updateKnown_;  // prepared at the first batch of known titles
  std::optional<TitleKeys>& keys_;
  std::optional<Staged> prepared_;  // the row that accepts() looked at, ready for stage()
  std::vector<Staged> staged_;
  std::size_t stagedBytes_ = 0;
  std::optional<Batch> underway_;  // sent, its answer not read yet
  std::optional<Batch> ready_;     // answered (or to be saved title by title), being reported
  std::optional<Batch> waiting_;   // staged titles held back while ready_ needs the connection
  bool nextSavepointIsA_ = true;
  LostCovers lostCovers_;
  // The new titles read and not yet reported: a later title of the same UUID must find the key
  // the first one gets.
  std::unordered_set<std::string> pendingNewUuids_;  // as TitleKeys::folded gives them
  int pendingNotPlain_ = 0;  // of them, those with characters other than plain ASCII
};

}  // namespace vt
