/*
 * Gives each query result lookup of fields by name and reading of the current row as text, built
 * only on the virtual column and row calls. The name map is filled once, at the first lookup, and
 * then reused. MemoryResult moves a row index from 0 up to the row count, which marks the end.
 */
#include "records/QueryResult.h"

#include "platform/Errors.h"
#include "platform/Text.h"

namespace vt {

namespace {

// The text after the last dot, so "t.title" gives "title"; a name without a dot comes back whole.
std::string_view bareName(std::string_view name) {
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace

int QueryResult::columnIndex(std::string_view name) const {
  if (indexByName_.empty()) {
    const int count = columnCount();
    // A whole name wins over a bare column name that another column has.
    for (int i = 0; i < count; ++i) {
      indexByName_.emplace(toUpper(columnName(i)), i);
    }
    for (int i = 0; i < count; ++i) {
      // emplace never replaces a key, so for columns a.id and b.id the bare name ID keeps index 0.
      indexByName_.emplace(toUpper(bareName(columnName(i))), i);
    }
  }
  const auto found = indexByName_.find(toUpper(name));
  return found == indexByName_.end() ? -1 : found->second;
}

std::string QueryResult::text(std::string_view name) const {
  int index = columnIndex(name);
  if (index < 0) {
    throw AbsentObjectError("The query result has no column " + std::string(name));
  }
  if (atEnd()) {
    throw AbsentObjectError("The query result has no current row to read " + std::string(name));
  }
  return valueAt(index).value_or(std::string());
}

std::string QueryResult::textAt(int index1) const {
  if (index1 < 1 || index1 > columnCount()) {
    throw AbsentObjectError("The query result has no column number " + std::to_string(index1));
  }
  if (atEnd()) {
    throw AbsentObjectError("The query result has no current row");
  }
  return valueAt(index1 - 1).value_or(std::string());
}

MemoryResult::MemoryResult(std::vector<std::string> columns, std::vector<Row> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

void MemoryResult::moveNext() {
  // Stops at the row count, so moveNext at the end leaves atEnd true.
  if (current_ < rows_.size()) {
    ++current_;
  }
}

std::optional<std::string> MemoryResult::valueAt(int index0) const {
  if (atEnd()) {
    return std::nullopt;
  }
  return rows_[current_].at(static_cast<std::size_t>(index0));
}

}  // namespace vt
