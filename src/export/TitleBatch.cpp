#include "export/TitleBatch.h"

#include <unordered_map>

#include "export/ExportSurface.h"
#include "export/PhaseTransaction.h"
#include "export/TitleFromStore.h"
#include "platform/Text.h"
#include "records/BatchSupport.h"
#include "records/RecordStatements.h"
#include "records/TitleColumns.h"
#include "records/modMain.h"

namespace vt {

namespace {

// A batch of this many titles already saves nearly every round trip, and keeps the window's
// wait for one batch short.
constexpr std::size_t kMostTitles = 250;

// What a title adds to a batched statement at most: its values escaped, and their quotes; for a
// title that has a row, its UPDATE's column names and table name as well.
std::size_t bytesOf(const MediaItem& title, bool isNew, std::size_t tableBytes) {
  std::size_t bytes = 32;
  for (const titles::Column& column : titles::columns()) {
    if (column.saved()) {
      bytes += 2 * (title.*column.property).size() + 3 + (isNew ? 0 : column.name.size() + 4);
    }
  }
  return isNew ? bytes : bytes + 2 * tableBytes + 48;
}

// The title's row, as LoadByUUID finds it. Where the index of the table's keys knows the row,
// only its key is taken: the phase then sets every column that the save writes, and the
// columns it never writes stay in the table untouched, so reading the row would change nothing.
void findRow(MediaItem& title, const TitleKeys::Lookup& found) {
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

// The properties of the saved columns, in the table's order: the values of a title's row.
const std::vector<titles::Property>& savedProperties() {
  static const std::vector<titles::Property> saved = [] {
    std::vector<titles::Property> properties;
    for (const titles::Column& column : titles::columns()) {
      if (column.saved()) {
        properties.push_back(column.property);
      }
    }
    return properties;
  }();
  return saved;
}

}  // namespace

TitleBatch::TitleBatch(ExportSurface& surface, std::string mediaType,
                       std::optional<TitleKeys>& keys)
    : surface_(surface),
      db_(modMain::mysql()),
      mediaType_(std::move(mediaType)),
      table_(modMain::mysqlTable),
      keys_(keys),
      lostCovers_(mediaType_) {}

TitleKeys& TitleBatch::keys() {
  if (!keys_ || !keys_->readFrom(db_.databaseName, table_)) {
    keys_ = TitleKeys::read(db_, table_);
  }
  return *keys_;
}

TitleBatch::Learnt TitleBatch::learnt() {
  return {keys().mark(), db_.warnings()};
}

void TitleBatch::rollBackTo(const Batch& batch) {
  db_.Execute(std::string("ROLLBACK TO SAVEPOINT ") + batch.savepoint);
  keys().forgetSince(batch.learntBefore.keys);
  db_.restoreWarnings(batch.learntBefore.warnings);
}

void TitleBatch::prepare(const QueryResult& row, std::string uuid,
                         std::optional<TitleKeys::Lookup> found) {
  if (support_ == nullptr) {
    support_ = &db_.batchSupport();
    arrays_ = db_.takesArrays();
  }
  Staged staged;
  staged.title.uuid = std::move(uuid);
  findRow(staged.title, found ? *found : keys().find(staged.title.uuid));
  staged.isNew = staged.title.ID == 0;
  store::readTitle(staged.title, row, mediaType_, titles::LineFeeds::ToCommas);
  staged.storeCreated = staged.title.systemCreated;
  staged.bytes = bytesOf(staged.title, staged.isNew, table_.size());
  prepared_ = std::move(staged);
}

bool TitleBatch::accepts(const QueryResult& row) {
  prepared_.reset();
  if (!pending()) {
    return true;
  }
  std::string uuid = row.text("uuid");
  // A title of the same UUID as a new title before it must find that title's key, and one that
  // the server is asked about must find the titles before it in the table. Letter case may not
  // count in the table, and a UUID with other characters may equal a plain one there (accents):
  // so the same letters in any case count as the same, and after a new title of such a UUID
  // every title waits.
  if (pendingNotPlain_ > 0 || pendingNewUuids_.count(TitleKeys::folded(uuid)) > 0) {
    return false;
  }
  const TitleKeys::Lookup found = keys().find(uuid);
  if (found.answer == TitleKeys::Answer::AskServer) {
    return false;
  }
  prepare(row, std::move(uuid), found);
  if (staged_.empty()) {
    return true;
  }
  // A batch holds either new titles or titles that have a row, and stays within its budget.
  return prepared_->isNew == staged_.front().isNew &&
         stagedBytes_ + prepared_->bytes <= support_->statementBytes;
}

void TitleBatch::stage(const QueryResult& row) {
  if (!prepared_) {
    prepare(row, row.text("uuid"));
  }
  Staged& staged = staged_.emplace_back(std::move(*prepared_));
  prepared_.reset();
  stagedBytes_ += staged.bytes;
  if (staged.isNew) {
    pendingNewUuids_.insert(TitleKeys::folded(staged.title.uuid));
    pendingNotPlain_ += TitleKeys::isPlainAscii(staged.title.uuid) ? 0 : 1;
  }
}

bool TitleBatch::full() const {
  // Called after a title is staged, so the support is known.
  return !support_->batches(table_) || staged_.size() >= kMostTitles ||
         stagedBytes_ >= support_->statementBytes;
}

void TitleBatch::send() {
  if (underway_) {
    waitForTheAnswer(*underway_);
    ready_ = std::move(underway_);
    underway_.reset();
  }
  if (staged_.empty()) {
    return;
  }
  Batch batch;
  batch.titles = std::move(staged_);
  staged_.clear();
  stagedBytes_ = 0;
  // Titles saved one by one as they are reported need the connection to themselves.
  if (ready_ && ready_->sending == Sending::EachOnItsOwn) {
    waiting_ = std::move(batch);
    return;
  }
  startSending(batch);
  underway_ = std::move(batch);
}

void TitleBatch::startSending(Batch& batch) {
  batch.sending = Sending::EachOnItsOwn;
  batch.learntBefore = learnt();
  if (batch.titles.size() < 2) {
    return;
  }
  // Two savepoints in turn: the batch being reported keeps its own while the next one is sent.
  batch.savepoint = nextSavepointIsA_ ? "vellumtide_batch_a" : "vellumtide_batch_b";
  nextSavepointIsA_ = !nextSavepointIsA_;
  db_.Execute(std::string("SAVEPOINT ") + batch.savepoint);
  if (db_.error()) {
    batch.savepoint = nullptr;
    return;
  }
  for (Staged& staged : batch.titles) {
    staged.title.GetHumanDate();  // as Save does before it writes
  }
  const bool newTitles = batch.titles.front().isNew;
  if (arrays_) {
    if (startArrays(batch)) {
      batch.sending = Sending::Underway;
    } else {
      takeBack(batch);
    }
    return;
  }
  if (newTitles && !support_->consecutiveKeys) {
    batch.sending = insertEachNewTitle(batch) ? Sending::Stored : Sending::EachOnItsOwn;
    return;
  }
  const std::size_t count = batch.titles.size();
  if (newTitles ? db_.StartStatement(rowsStatement(batch, 0, count, false))
                : db_.StartStatements(updatesStatement(batch, 0, count))) {
    batch.sending = Sending::Underway;
  } else {
    takeBack(batch);
  }
}

bool TitleBatch::insertEachNewTitle(Batch& batch) {
  // Only a statement of one row tells its key for sure.
  for (std::size_t i = 0; i < batch.titles.size(); ++i) {
    db_.Execute(rowsStatement(batch, i, i + 1, false));
    const std::int64_t key = db_.LastInsertKey();
    if (saveFailed(db_) || key < 1) {
      takeBack(batch);
      return false;
    }
    batch.titles[i].title.ID = key;
  }
  learnNewKeys(batch.titles, batch.learntBefore.warnings.count);
  return true;
}

ArrayStatement& TitleBatch::arrayStatement(bool newTitles) {
  std::optional<ArrayStatement>& statement = newTitles ? insertNew_ : updateKnown_;
  if (statement) {
    return *statement;
  }
  if (!newTitles) {
    // Save's UPDATE, the key last.
    statement.emplace(db_, titles::updatePlaceholders(table_), savedProperties().size());
    return *statement;
  }
  // As the rows of rowsStatement, their values as placeholders.
  std::string text = titles::insertHead(table_) + "(NULL,";
  titles::appendEach(text, &titles::Column::saved, ",",
                     [](std::string& list, const titles::Column&) { list += '?'; });
  statement.emplace(db_, text + ')');
  return *statement;
}

bool TitleBatch::startArrays(Batch& batch) {
  const bool newTitles = batch.titles.front().isNew;
  ArrayStatement& statement = arrayStatement(newTitles);
  // The values of each title: its saved columns, then the key of its row where it has one.
  const std::vector<titles::Property>& saved = savedProperties();
  batch.keys.clear();
  if (!newTitles) {
    for (const Staged& staged : batch.titles) {
      batch.keys.push_back(staged.title.ID);
    }
  }
  return statement.prepared() &&
         statement.start(
             batch.titles.size(),
             [&](std::size_t row, std::size_t placeholder) {
               return std::string_view(batch.titles[row].title.*saved[placeholder]);
             },
             batch.keys);
}

// The keys the server gave the batch's new titles. Rows stored this way may get their keys in
// steps, with keys of other sessions' rows between them, so each title's key is read back: the
// rows from the first key on that hold the batch's UUIDs.
bool TitleBatch::findNewKeys(Batch& batch, std::int64_t first) {
  std::unordered_map<std::string_view, std::size_t> positions;
  for (std::size_t i = 0; i < batch.titles.size(); ++i) {
    positions.emplace(batch.titles[i].title.uuid, i);
  }
  std::size_t found = 0;
  const bool read = db_.ForEachRow("SELECT ID, UUID FROM `" + MySqlConnection::escapeName(table_) +
                                       "` WHERE ID >= " + std::to_string(first) + " ORDER BY ID",
                                   [&](const std::vector<std::optional<std::string_view>>& row) {
                                     if (!row[0] || !row[1]) {
                                       return;
                                     }
                                     const auto position = positions.find(*row[1]);
                                     if (position == positions.end()) {
                                       return;
                                     }
                                     MediaItem& title = batch.titles[position->second].title;
                                     if (title.ID == 0) {
                                       title.ID = toInt64(*row[0]);
                                       ++found;
                                     }
                                   });
  if (!read || found != batch.titles.size()) {
    return false;
  }
  // Each row holds its UUID exactly as it was sent.
  for (const Staged& staged : batch.titles) {
    keys().remember(staged.title.uuid, staged.title.ID);
  }
  return true;
}

void TitleBatch::learnNewKeys(std::span<const Staged> stored, std::uint64_t warningsBefore) {
  TitleKeys& index = keys();
  if (!index.answers() || stored.empty()) {
    return;
  }
  // A server that stores a value otherwise than sent (cut to fit its column) warns or notes it;
  // without a word from it, every UUID stands as it was sent.
  if (db_.warnings().count == warningsBefore) {
    for (const Staged& staged : stored) {
      index.remember(staged.title.uuid, staged.title.ID);
    }
    return;
  }
  std::string query =
      "SELECT ID, UUID FROM `" + MySqlConnection::escapeName(table_) + "` WHERE ID IN (";
  for (const Staged& staged : stored) {
    query += std::to_string(staged.title.ID);
    query += ',';
  }
  query.back() = ')';
  const bool read =
      db_.ForEachRow(query, [&index](const std::vector<std::optional<std::string_view>>& row) {
        if (row[0] && row[1]) {
          index.remember(*row[1], toInt64(*row[0]));
        }
      });
  if (!read) {
    index.giveUp();  // better no answers than wrong ones
  }
}

void TitleBatch::waitForTheAnswer(Batch& batch) {
  if (batch.sending != Sending::Underway) {
    return;
  }
  const bool newTitles = batch.titles.front().isNew;
  if (arrays_) {
    ArrayStatement& statement = arrayStatement(newTitles);
    if (!statement.finish([this] { surface_.processPendingEvents(); }) ||
        (newTitles && (statement.affectedRows() != batch.titles.size() ||
                       !findNewKeys(batch, statement.firstKey())))) {
      takeBack(batch);
      return;
    }
    batch.sending = Sending::Stored;
    return;
  }
  db_.FinishStatement();
  // Warnings of an UPDATE before the last one are no longer there to be told: the titles are
  // saved again one by one, each telling its own.
  const std::int64_t first = newTitles ? db_.LastInsertKey() : 0;
  if (saveFailed(db_) || db_.warningsUnread() ||
      (newTitles && (first < 1 || db_.affectedRows() != batch.titles.size()))) {
    takeBack(batch);
    return;
  }
  batch.sending = Sending::Stored;
  if (newTitles) {
    for (std::size_t i = 0; i < batch.titles.size(); ++i) {
      batch.titles[i].title.ID = first + static_cast<std::int64_t>(i);
    }
    learnNewKeys(batch.titles, batch.learntBefore.warnings.count);
  }
}

std::string TitleBatch::rowsStatement(const Batch& batch, std::size_t first, std::size_t end,
                                      bool withKeys) const {
  std::string statement = titles::insertHead(table_);
  std::size_t bytes = statement.size();
  for (std::size_t i = first; i < end; ++i) {
    bytes += batch.titles[i].bytes + 16;
  }
  statement.reserve(bytes);
  const titles::AppendValue appendValue = appendEscaped();
  for (std::size_t i = first; i < end; ++i) {
    if (i > first) {
      statement += ',';
    }
    const MediaItem& title = batch.titles[i].title;
    titles::appendInsertRow(statement, withKeys ? std::to_string(title.ID) : "NULL", title,
                            appendValue);
  }
  return statement;
}

std::string TitleBatch::updatesStatement(const Batch& batch, std::size_t first,
                                         std::size_t end) const {
  std::string statements;
  std::size_t bytes = 0;
  for (std::size_t i = first; i < end; ++i) {
    bytes += batch.titles[i].bytes;
  }
  statements.reserve(bytes);
  const titles::AppendValue appendValue = appendEscaped();
  for (std::size_t i = first; i < end; ++i) {
    statements += titles::updateStatement(table_, batch.titles[i].title, appendValue);
    statements += ';';
  }
  return statements;
}

titles::AppendValue TitleBatch::appendEscaped() const {
  return [this](std::string& text, std::string_view value) { db_.appendEscaped(text, value); };
}

void TitleBatch::takeBack(Batch& batch) {
  if (batch.savepoint != nullptr) {
    rollBackTo(batch);
  }
  batch.sending = Sending::EachOnItsOwn;
  for (Staged& staged : batch.titles) {
    staged.title.systemCreated = staged.storeCreated;
    if (staged.isNew) {
      staged.title.ID = 0;
    }
  }
}

bool TitleBatch::report(std::size_t i) {
  Staged& staged = ready_->titles[i];
  bool saved = true;
  if (ready_->sending != Sending::Stored) {
    const std::uint64_t warningsBefore = db_.warnings().count;
    saved = staged.title.Save();
    if (saved && staged.isNew) {
      learnNewKeys({&staged, 1}, warningsBefore);
    }
  }
  if (!saved) {
    if (!askToContinueAfterFailedSave(surface_, staged.title.a_errormessage)) {
      return false;
    }
  } else if (modMain::blExportImages) {
    lostCovers_.note(staged.title.CopyImage());
  }
  surface_.addListRow(staged.title.Title);
  return true;
}

void TitleBatch::keepFirst(std::size_t count) {
  // The batch on its way, and the titles read after it, go no further.
  settle();
  waiting_.reset();
  if (!ready_ || ready_->sending != Sending::Stored) {
    // Titles saved one by one: none after the last one reported was saved; a batch on its way
    // cannot follow such a batch.
    return;
  }
  // The titles after the last one reported go back, and so does the batch sent after them;
  // the ones reported go again: new ones with the keys they were given, the others as the
  // UPDATEs of their rows.
  rollBackTo(*ready_);
  const std::uint64_t warningsBefore = db_.warnings().count;
  const bool newTitles = ready_->titles.front().isNew;
  if (newTitles && !db_.error() && count > 0) {
    db_.Execute(rowsStatement(*ready_, 0, count, true));
  }
  for (std::size_t i = 0; !newTitles && !db_.error() && i < count; ++i) {
    db_.Execute(titles::updateStatement(table_, ready_->titles[i].title, appendEscaped()));
  }
  if (db_.error()) {
    throw PhaseNotStoredError("The " + mediaType_ +
                              " titles were not stored: " + db_.errorMessage());
  }
  if (newTitles) {
    learnNewKeys(std::span<const Staged>(ready_->titles).first(count), warningsBefore);
  }
  underway_.reset();
}

void TitleBatch::reported() {
  if (ready_) {
    for (const Staged& staged : ready_->titles) {
      if (staged.isNew) {
        pendingNewUuids_.erase(TitleKeys::folded(staged.title.uuid));
        pendingNotPlain_ -= TitleKeys::isPlainAscii(staged.title.uuid) ? 0 : 1;
      }
    }
    ready_.reset();
  }
  if (waiting_) {
    startSending(*waiting_);
    underway_ = std::move(waiting_);
    waiting_.reset();
  }
  // Nothing learnt before the batch on its way can be rolled back any more.
  if (keys_) {
    keys_->settleBefore(underway_ ? underway_->learntBefore.keys : keys_->mark());
  }
}

bool TitleBatch::pending() const {
  return !staged_.empty() || underway_ || ready_ || waiting_;
}

void TitleBatch::settle() noexcept {
  try {
    if (underway_ && underway_->sending == Sending::Underway) {
      if (arrays_) {
        arrayStatement(underway_->titles.front().isNew).finish();
      } else {
        db_.FinishStatement();
      }
      underway_->sending = Sending::EachOnItsOwn;
    }
  } catch (...) {
    // The connection is dropped with the run; nothing more can be done with it.
  }
}

}  // namespace vt
