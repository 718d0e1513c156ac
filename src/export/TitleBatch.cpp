#include "export/TitleBatch.h"

#include "export/ExportSurface.h"
#include "export/PhaseTransaction.h"
#include "export/TitleFromStore.h"
#include "platform/Text.h"
#include "records/TitleColumns.h"
#include "records/modMain.h"

namespace vt {

namespace {

// A batch of this many titles already saves nearly every round trip, and keeps the window's
// wait for one batch short.
constexpr std::size_t kMostTitles = 250;

constexpr const char* kSavepoint = "SAVEPOINT vellumtide_batch";
constexpr const char* kBackToSavepoint = "ROLLBACK TO SAVEPOINT vellumtide_batch";

// What a title adds to a batched statement at most: its values escaped, and their quotes.
std::size_t bytesOf(const MediaItem& title) {
  std::size_t bytes = 32;
  for (const titles::Column& column : titles::columns()) {
    if (column.saved()) {
      bytes += 2 * (title.*column.property).size() + 3;
    }
  }
  return bytes;
}

// The title's row, as LoadByUUID finds it. Where the index of the table's keys knows the row,
// only its key is taken: the phase then sets every column that the save writes, and the
// columns it never writes stay in the table untouched, so reading the row would change nothing.
void findRow(MediaItem& title, const TitleKeys& keys) {
  const TitleKeys::Lookup found = keys.find(title.uuid);
  switch (found.answer) {
    case TitleKeys::Answer::Absent:
      return;
    case TitleKeys::Answer::Known:
      title.ID = found.id;
      return;
    case TitleKeys::Answer::AskServer:
      title.LoadByUUID(title.uuid);
      return;
  }
}

// The failure test of a record's save: the connection's error message, trimmed, is not empty.
bool failed(const MySqlConnection& db) {
  return !trim(db.errorMessage()).empty();
}

}  // namespace

TitleBatch::TitleBatch(ExportSurface& surface, std::string mediaType)
    : surface_(surface),
      db_(modMain::mysql()),
      mediaType_(std::move(mediaType)),
      table_(modMain::mysqlTable) {}

TitleKeys& TitleBatch::keys() {
  if (!keys_) {
    keys_ = TitleKeys::read(db_, table_);
  }
  return *keys_;
}

void TitleBatch::prepare(const QueryResult& row) {
  if (!supportKnown_) {
    const BatchSupport& support = db_.batchSupport();
    batches_ = support.batches(table_);
    consecutiveKeys_ = support.consecutiveKeys;
    budget_ = support.statementBytes;
    supportKnown_ = true;
  }
  Staged staged;
  staged.title.uuid = row.text("uuid");
  findRow(staged.title, keys());
  staged.isNew = staged.title.ID == 0;
  store::readTitle(staged.title, row, mediaType_, titles::LineFeeds::ToCommas);
  staged.storeCreated = staged.title.systemCreated;
  staged.bytes = bytesOf(staged.title);
  prepared_ = std::move(staged);
}

bool TitleBatch::accepts(const QueryResult& row) {
  prepared_.reset();
  if (staged_.empty()) {
    return true;
  }
  const std::string uuid = row.text("uuid");
  // A title that another staged title of the same UUID inserts must find that title's key, and
  // one that the server is asked about must find the staged titles in the table.
  if (stagedNewUuids_.count(uuid) > 0 || keys().find(uuid).answer == TitleKeys::Answer::AskServer) {
    return false;
  }
  prepare(row);
  return stagedBytes_ + prepared_->bytes <= budget_;
}

void TitleBatch::stage(const QueryResult& row) {
  if (!prepared_) {
    prepare(row);
  }
  Staged& staged = staged_.emplace_back(std::move(*prepared_));
  prepared_.reset();
  stagedBytes_ += staged.bytes;
  if (staged.isNew) {
    stagedNewUuids_.insert(staged.title.uuid);
  }
}

bool TitleBatch::full() const {
  return !batches_ || staged_.size() >= kMostTitles || stagedBytes_ >= budget_;
}

void TitleBatch::send() {
  mode_ = staged_.size() > 1 && sendTogether() ? Mode::Sent : Mode::EachOnItsOwn;
}

bool TitleBatch::sendTogether() {
  db_.Execute(kSavepoint);
  if (db_.error()) {
    return false;
  }
  std::vector<Staged*> fresh;
  std::vector<Staged*> known;
  for (Staged& staged : staged_) {
    staged.title.GetHumanDate();  // as Save does before it writes
    (staged.isNew ? fresh : known).push_back(&staged);
  }
  if (!insertNewTitles(fresh) || !updateKnownTitles(known)) {
    takeBack();
    return false;
  }
  for (const Staged* staged : fresh) {
    keys().remember(staged->title.uuid, staged->title.ID);
  }
  return true;
}

bool TitleBatch::insertNewTitles(const std::vector<Staged*>& titles) {
  if (titles.empty()) {
    return true;
  }
  if (!consecutiveKeys_) {
    // Only a statement of one row tells its key for sure.
    for (Staged* staged : titles) {
      db_.Execute(rowsStatement({staged}, false));
      const std::int32_t key = db_.LastInsertKey();
      if (failed(db_) || key < 1) {
        return false;
      }
      staged->title.ID = key;
    }
    return true;
  }
  db_.Execute(rowsStatement(titles, false));
  const std::int32_t first = db_.LastInsertKey();
  if (failed(db_) || first < 1 || db_.affectedRows() != titles.size()) {
    return false;
  }
  for (std::size_t i = 0; i < titles.size(); ++i) {
    titles[i]->title.ID = first + static_cast<std::int32_t>(i);
  }
  return true;
}

bool TitleBatch::updateKnownTitles(const std::vector<Staged*>& titles) {
  if (titles.empty()) {
    return true;
  }
  db_.Execute(rowsStatement(titles, true) + titles::updateOnDuplicateKey());
  return !failed(db_);
}

std::string TitleBatch::rowsStatement(const std::vector<Staged*>& titles, bool withKeys) const {
  std::string statement = titles::insertHead(table_);
  std::size_t bytes = statement.size();
  for (const Staged* staged : titles) {
    bytes += staged->bytes + 16;
  }
  statement.reserve(bytes);
  const auto appendValue = [this](std::string& text, std::string_view value) {
    db_.appendEscaped(text, value);
  };
  bool first = true;
  for (const Staged* staged : titles) {
    if (!first) {
      statement += ',';
    }
    first = false;
    titles::appendInsertRow(statement, withKeys ? std::to_string(staged->title.ID) : "NULL",
                            staged->title, appendValue);
  }
  return statement;
}

void TitleBatch::takeBack() {
  db_.Execute(kBackToSavepoint);
  for (Staged& staged : staged_) {
    staged.title.systemCreated = staged.storeCreated;
    if (staged.isNew) {
      staged.title.ID = 0;
    }
  }
}

bool TitleBatch::report(std::size_t i) {
  Staged& staged = staged_[i];
  bool saved = true;
  if (mode_ != Mode::Sent) {
    saved = staged.title.Save();
    if (saved && staged.isNew) {
      keys().remember(staged.title.uuid, staged.title.ID);
    }
  }
  if (!saved) {
    if (!askToContinueAfterFailedSave(surface_, staged.title.a_errormessage)) {
      return false;
    }
  } else if (modMain::blExportImages) {
    staged.title.CopyImage();
  }
  surface_.addListRow(staged.title.Title);
  return true;
}

void TitleBatch::keepFirst(std::size_t count) {
  if (mode_ != Mode::Sent || count >= staged_.size()) {
    return;
  }
  // The batch went to the server whole; the titles after the last one reported go again.
  db_.Execute(kBackToSavepoint);
  std::vector<Staged*> kept;
  for (std::size_t i = 0; i < count; ++i) {
    kept.push_back(&staged_[i]);
  }
  if (!db_.error() && !kept.empty()) {
    db_.Execute(rowsStatement(kept, true) + titles::updateOnDuplicateKey());
  }
  if (db_.error()) {
    throw PhaseNotStoredError("The " + mediaType_ +
                              " titles were not stored: " + db_.errorMessage());
  }
}

void TitleBatch::clear() {
  staged_.clear();
  stagedNewUuids_.clear();
  stagedBytes_ = 0;
  prepared_.reset();
  mode_ = Mode::Staging;
}

}  // namespace vt
