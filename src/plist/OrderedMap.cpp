/*
 * Keeps the entries in a vector, in the order in which each key was first stored, while positions_
 * maps each key to its entry's index. Every change to one is made to the other, so at and contains
 * agree with iteration.
 */
#include "plist/OrderedMap.h"

#include "platform/Errors.h"

namespace vt {

const std::string& OrderedMap::at(const std::string& key) const {
  auto found = positions_.find(key);
  if (found == positions_.end()) {
    throw KeyNotFoundError(key);
  }
  return entries_[found->second].second;
}

void OrderedMap::set(const std::string& key, std::string value) {
  // The index recorded is entries_.size(), which is the place the new entry takes once it is
  // appended.
  auto [found, inserted] = positions_.try_emplace(key, entries_.size());
  if (inserted) {
    entries_.emplace_back(key, std::move(value));
  } else {
    entries_[found->second].second = std::move(value);
  }
}

bool OrderedMap::erase(const std::string& key) {
  auto found = positions_.find(key);
  if (found == positions_.end()) {
    return false;
  }
  std::size_t position = found->second;
  positions_.erase(found);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
  // Each later entry has moved down one place, so its index is rewritten: erasing "a" from a, b, c
  // sets b to 0 and c to 1.
  for (std::size_t later = position; later < entries_.size(); ++later) {
    positions_[entries_[later].first] = later;
  }
  return true;
}

}  // namespace vt
