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
  if (staged_.empty() && sent_.empty()) {
    return true;
  }
  const std::string uuid = row.text("uuid");
  // A title of the same UUID as a new title before it must find that title's key, and one that
  // the server is asked about must find the titles before it in the table.
  if (pendingNewUuids_.count(uuid) > 0 ||
      keys().find(uuid).answer == TitleKeys::Answer::AskServer) {
    return false;
  }
  prepare(row);
  if (staged_.empty()) {
    return true;
  }
  // A batch holds either new titles or titles that have a row, and stays within its budget.
  return prepared_->isNew == staged_.front().isNew && stagedBytes_ + prepared_->bytes <= budget_;
}

void TitleBatch::stage(const QueryResult& row) {
  if (!prepared_) {
    prepare(row);
  }
  Staged& staged = staged_.emplace_back(std::move(*prepared_));
  prepared_.reset();
  stagedBytes_ += staged.bytes;
  if (staged.isNew) {
    pendingNewUuids_.insert(staged.title.uuid);
  }
}

bool TitleBatch::full() const {
  return !batches_ || staged_.size() >= kMostTitles || stagedBytes_ >= budget_;
}

void TitleBatch::send() {
  sent_ = std::move(staged_);
  staged_.clear();
  stagedBytes_ = 0;
  sending_ = Sending::EachOnItsOwn;
  if (sent_.size() < 2) {
    return;
  }
  db_.Execute(kSavepoint);
  if (db_.error()) {
    return;
  }
  for (Staged& staged : sent_) {
    staged.title.GetHumanDate();  // as Save does before it writes
  }
  const bool newTitles = sent_.front().isNew;
  if (newTitles && !consecutiveKeys_) {
    sending_ = insertEachNewTitle() ? Sending::Stored : Sending::EachOnItsOwn;
    return;
  }
  std::string statement = rowsStatement(0, sent_.size(), !newTitles);
  if (!newTitles) {
    statement += titles::updateOnDuplicateKey();
  }
  if (db_.StartStatement(statement)) {
    sending_ = Sending::Underway;
  } else {
    takeBack();
  }
}

bool TitleBatch::insertEachNewTitle() {
  // Only a statement of one row tells its key for sure.
  for (std::size_t i = 0; i < sent_.size(); ++i) {
    db_.Execute(rowsStatement(i, i + 1, false));
    const std::int32_t key = db_.LastInsertKey();
    if (failed(db_) || key < 1) {
      takeBack();
      return false;
    }
    sent_[i].title.ID = key;
  }
  return true;
}

void TitleBatch::waitForTheServer() {
  if (sending_ != Sending::Underway) {
    return;
  }
  db_.FinishStatement();
  const bool newTitles = sent_.front().isNew;
  const std::int32_t first = newTitles ? db_.LastInsertKey() : 0;
  if (failed(db_) || (newTitles && (first < 1 || db_.affectedRows() != sent_.size()))) {
    takeBack();
    return;
  }
  sending_ = Sending::Stored;
  if (newTitles) {
    for (std::size_t i = 0; i < sent_.size(); ++i) {
      sent_[i].title.ID = first + static_cast<std::int32_t>(i);
      keys().remember(sent_[i].title.uuid, sent_[i].title.ID);
    }
  }
}

std::string TitleBatch::rowsStatement(std::size_t first, std::size_t end, bool withKeys) const {
  std::string statement = titles::insertHead(table_);
  std::size_t bytes = statement.size();
  for (std::size_t i = first; i < end; ++i) {
    bytes += sent_[i].bytes + 16;
  }
  statement.reserve(bytes);
  const auto appendValue = [this](std::string& text, std::string_view value) {
    db_.appendEscaped(text, value);
  };
  for (std::size_t i = first; i < end; ++i) {
    if (i > first) {
      statement += ',';
    }
    titles::appendInsertRow(statement, withKeys ? std::to_string(sent_[i].title.ID) : "NULL",
                            sent_[i].title, appendValue);
  }
  return statement;
}

void TitleBatch::takeBack() {
  db_.Execute(kBackToSavepoint);
  sending_ = Sending::EachOnItsOwn;
  for (Staged& staged : sent_) {
    staged.title.systemCreated = staged.storeCreated;
    if (staged.isNew) {
      staged.title.ID = 0;
    }
  }
}

bool TitleBatch::report(std::size_t i) {
  waitForTheServer();
  Staged& staged = sent_[i];
  bool saved = true;
  if (sending_ != Sending::Stored) {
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
  if (sending_ != Sending::Stored || count >= sent_.size()) {
    return;
  }
  // The batch went to the server whole; the titles up to the last one reported go again, with
  // the keys they were given.
  db_.Execute(kBackToSavepoint);
  if (!db_.error() && count > 0) {
    db_.Execute(rowsStatement(0, count, true) + titles::updateOnDuplicateKey());
  }
  if (db_.error()) {
    throw PhaseNotStoredError("The " + mediaType_ +
                              " titles were not stored: " + db_.errorMessage());
  }
}

void TitleBatch::reported() {
  for (const Staged& staged : sent_) {
    if (staged.isNew) {
      pendingNewUuids_.erase(staged.title.uuid);
    }
  }
  sent_.clear();
  sending_ = Sending::EachOnItsOwn;
}

void TitleBatch::settle() noexcept {
  try {
    if (sending_ == Sending::Underway) {
      db_.FinishStatement();
    }
  } catch (...) {
    // The connection is dropped with the run; nothing more can be done with it.
  }
}

}  // namespace vt
