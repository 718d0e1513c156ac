#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "export/PhaseLoop.h"
#include "records/MediaItem.h"
#include "records/TitleKeys.h"

namespace vt {

class ExportSurface;
class MySqlConnection;

// The titles of Export to DB's titles phase, sent to MySQL in batches: the new titles as one
// multi-row INSERT (each key follows from the first where the server hands out consecutive
// keys, otherwise one INSERT each), the titles that have a row as one INSERT of their keys that
// updates those rows. A batch that the server refuses is taken back and each of its titles saved
// on its own when it is reported, so the failing title is found and asked about, and the titles
// after a No are never written. Where the titles table takes no batches (another engine than
// InnoDB) every title is a batch of one, saved as it is reported.
class TitleBatch final : public RowBatch {
 public:
  TitleBatch(ExportSurface& surface, std::string mediaType);

  bool accepts(const QueryResult& row) override;
  void stage(const QueryResult& row) override;
  bool full() const override;
  std::size_t size() const override { return staged_.size(); }
  void send() override;
  bool report(std::size_t i) override;
  void keepFirst(std::size_t count) override;
  void clear() override;

 private:
  struct Staged {
    MediaItem title;
    bool isNew = false;
    std::string storeCreated;  // systemCreated as the store holds it, before Save converts it
    std::size_t bytes = 0;     // what it adds to a statement, at most
  };
  enum class Mode { Staging, Sent, EachOnItsOwn };

  TitleKeys& keys();
  void prepare(const QueryResult& row);
  bool sendTogether();
  bool insertNewTitles(const std::vector<Staged*>& titles);
  bool updateKnownTitles(const std::vector<Staged*>& titles);
  std::string rowsStatement(const std::vector<Staged*>& titles, bool withKeys) const;
  void takeBack();

  ExportSurface& surface_;
  MySqlConnection& db_;
  std::string mediaType_;
  std::string table_;
  bool batches_ = false;
  bool consecutiveKeys_ = false;
  std::size_t budget_ = 0;
  bool supportKnown_ = false;
  std::optional<TitleKeys> keys_;   // read when the first title is staged
  std::optional<Staged> prepared_;  // the row that accepts() looked at, ready for stage()
  std::vector<Staged> staged_;
  std::unordered_set<std::string> stagedNewUuids_;
  std::size_t stagedBytes_ = 0;
  Mode mode_ = Mode::Staging;
};

}  // namespace vt
