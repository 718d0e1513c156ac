#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vt {

// Rows of a query, read forward from the first row. Fields are found by name without regard to
// letter case; a select item written table.column without an alias answers to its bare column
// name. Values are text (NULL reads as empty text); a blob's text is its exact bytes. A result
// that reads its rows as they are asked for (the library store's) raises an error when a row
// cannot be read (StoreReadError) in moveNext, moveFirst and rowCount; that is never its end.
class QueryResult {
 public:
  virtual ~QueryResult() = default;

  virtual bool atEnd() const = 0;  // no current row (also for an empty result)
  virtual void moveNext() = 0;
  virtual void moveFirst() = 0;
  // May be asked before any row is read; does not move the current row.
  virtual std::int64_t rowCount() = 0;

  virtual int columnCount() const = 0;
  virtual const std::string& columnName(int index0) const = 0;
  // Value of the current row's column; nothing for NULL. Only valid while not atEnd().
  virtual std::optional<std::string> valueAt(int index0) const = 0;

  bool hasField(std::string_view name) const { return columnIndex(name) >= 0; }
  int columnIndex(std::string_view name) const;

  // The current row's value by name or by 1-based index. A missing column or no current row
  // is an AbsentObjectError.
  std::string text(std::string_view name) const;
  std::string textAt(int index1) const;

 private:
  // Column indexes by name in capitals, made at the first lookup: a phase looks up the
  // same few names on every row.
  mutable std::unordered_map<std::string, int> indexByName_;
};

// A result held whole in memory: MySQL results and derived lists such as a table's columns.
class MemoryResult final : public QueryResult {
 public:
  using Row = std::vector<std::optional<std::string>>;

  MemoryResult(std::vector<std::string> columns, std::vector<Row> rows);

  bool atEnd() const override { return current_ >= rows_.size(); }
  void moveNext() override;
  void moveFirst() override { current_ = 0; }
  std::int64_t rowCount() override { return static_cast<std::int64_t>(rows_.size()); }
  int columnCount() const override { return static_cast<int>(columns_.size()); }
  const std::string& columnName(int index0) const override { return columns_.at(index0); }
  std::optional<std::string> valueAt(int index0) const override;

 private:
  std::vector<std::string> columns_;
  std::vector<Row> rows_;
  std::size_t current_ = 0;
};

}  // namespace vt
