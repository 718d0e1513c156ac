#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vt {

// Text keys to text values. Keys come out in the order in which each was first stored, so a
// document is written, and its arrays read back, in the order its entries were made; lookups go
// through a hash index, since settings are read often.
class OrderedMap {
 public:
  using Entry = std::pair<std::string, std::string>;

  bool contains(const std::string& key) const { return positions_.count(key) != 0; }
  // The value under the key; a key the map lacks is a KeyNotFoundError.
  const std::string& at(const std::string& key) const;
  // A new key goes to the end; an existing key keeps its place and takes the new value.
  void set(const std::string& key, std::string value);
  // Tells whether the key was there.
  bool erase(const std::string& key);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::string& keyAt(std::size_t position) const { return entries_.at(position).first; }

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> positions_;
};

}  // namespace vt
