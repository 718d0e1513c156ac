// Building and changing a tree in memory: dict and array children, array elements, removal and
// the cursor over a node's keys.

#include <unordered_map>

#include "platform/Text.h"
#include "plist/plistDict.h"

namespace {

// An optional "-" followed by digits only.
bool isIndexText(const std::string& text) {
  // An empty text or a lone "-" leaves first equal to the size and is no index: "-" gives first 1
  // of size 1.
  std::size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
  if (first == text.size()) {
    return false;
  }
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace

// A key already held, of any type, is refused and left as it is; the new dict child takes its key
// as name.
void plistDict::AddChild(const std::string& key) {
  clearError();
  if (types.contains(key)) {
    report("Child exists: " + key + " already exists");
    return;
  }
  types.set(key, "dict");
  addChildNode(key, key, false);
}

bool plistDict::AddArray(const std::string& key) {
  clearError();
  if (types.contains(key)) {
    report("Array exists: " + key + " already exists");
    return false;
  }
  types.set(key, "array");
  addChildNode(key, key, true);
  return true;
}

// Clears the error state first, so each append or removal that checks starts without an earlier
// error.
bool plistDict::CheckArray() {
  clearError();
  if (isArray) {
    return true;
  }
  report("Not an array");
  return false;
}

bool plistDict::appendScalar(const std::string& typeName, const std::string& value) {
  if (!CheckArray()) {
    return false;
  }
  // An array's keys run "0" to count() - 1, so the next key is the count: with three entries the
  // new one is "3", and indexOf keeps it.
  indexOf = count();
  const std::string key = std::to_string(indexOf);
  types.set(key, typeName);
  values.set(key, value);
  return true;
}

bool plistDict::appendContainer(const std::string& typeName, bool nameIsKey) {
  if (!CheckArray()) {
    return false;
  }
  indexOf = count();
  const std::string key = std::to_string(indexOf);
  types.set(key, typeName);
  // Only a nested array takes its key as name; a dict appended gets an empty name.
  addChildNode(key, nameIsKey ? key : std::string(), typeName == "array");
  return true;
}

void plistDict::AppendInteger(std::int32_t value) {
  appendScalar("integer", std::to_string(value));
}

void plistDict::AppendDict() {
  appendContainer("dict", false);
}

void plistDict::AppendArray() {
  appendContainer("array", true);
}

void plistDict::AppendBoolean(bool value) {
  appendScalar("boolean", value ? "true" : "false");
}

void plistDict::AppendDouble(double value) {
  appendScalar("double", vt::numberText(value));
}

void plistDict::AppendString(const std::string& value) {
  appendScalar("string", value);
}

void plistDict::AppendData(const std::string& value) {
  appendScalar("data", value);
}

void plistDict::AppendDate(const vt::Date& value) {
  appendScalar("date", dateText(value));
}

void plistDict::Remove(std::int32_t index) {
  removeAt(index);
}

void plistDict::Remove(const std::string& keyOrIndex) {
  // Any numeric text goes by index, even on a dict node, where it reports Not an array; "-1"
  // reaches removeAt and is out of range.
  if (isIndexText(keyOrIndex)) {
    removeAt(vt::toInt32(vt::toNumber(keyOrIndex)));
  } else {
    removeKey(keyOrIndex);
  }
}

void plistDict::removeAt(std::int32_t index) {
  if (!CheckArray()) {
    return;
  }
  // On an empty array last is -1, so every index is out of range.
  const std::int32_t last = count() - 1;
  if (index < 0 || index > last) {
    report("Subscript out of range");
    return;
  }
  // Every later element moves down one key, containers with their child nodes. The maps are
  // rebuilt so that the keys keep their order "0", "1", "2" ..., which is the order in which
  // the elements are written and read back.
  const std::string removedKey = std::to_string(index);
  // Removing 1 of keys "0" to "3" maps "2" to "1" and "3" to "2"; "0" is not in the map and stays.
  std::unordered_map<std::string, std::string> movedKeys;
  for (std::int32_t later = index + 1; later <= last; ++later) {
    movedKeys.emplace(std::to_string(later), std::to_string(later - 1));
  }
  auto keyAfterRemoval = [&](const std::string& key) {
    auto moved = movedKeys.find(key);
    return moved == movedKeys.end() ? key : moved->second;
  };

  // The new maps are filled in the old order, so each element keeps its place under its lowered
  // key.
  vt::OrderedMap newTypes;
  for (const auto& [key, typeName] : types) {
    if (key != removedKey) {
      newTypes.set(keyAfterRemoval(key), typeName);
    }
  }
  vt::OrderedMap newValues;
  for (const auto& [key, value] : values) {
    if (key != removedKey) {
      newValues.set(keyAfterRemoval(key), value);
    }
  }
  types = std::move(newTypes);
  values = std::move(newValues);

  // After an erase, position is not advanced, since the next child now stands there; every other
  // child takes its lowered key.
  for (std::size_t position = 0; position < childrenNames.size();) {
    if (childrenNames[position] == removedKey) {
      childrenNames.erase(childrenNames.begin() + static_cast<std::ptrdiff_t>(position));
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(position));
      continue;
    }
    childrenNames[position] = keyAfterRemoval(childrenNames[position]);
    ++position;
  }
}

// Unlike removeAt, this neither checks the node nor touches the error state.
void plistDict::removeKey(const std::string& key) {
  values.erase(key);
  types.erase(key);
  removeChildNode(key);
}

void plistDict::removeChildNode(const std::string& key) {
  // Searches from the back and removes one child only.
  for (std::size_t position = childrenNames.size(); position-- > 0;) {
    if (childrenNames[position] == key) {
      childrenNames.erase(childrenNames.begin() + static_cast<std::ptrdiff_t>(position));
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(position));
      return;
    }
  }
}

void plistDict::MoveFirst() {
  currentIndex = 0;
  eof = false;
}

// Moving past the last key wraps to 0 and sets eof, so a loop run from MoveFirst until eof sees
// each key once.
void plistDict::MoveNext() {
  ++currentIndex;
  if (currentIndex > count() - 1) {
    currentIndex = 0;
    eof = true;
  }
}

void plistDict::MoveLast() {
  currentIndex = count() - 1;
}

std::string plistDict::CurrentKey() {
  // A position before the first key (MoveLast on a node without entries) counts as past the end.
  if (currentIndex < 0 || currentIndex > count() - 1) {
    eof = true;
    currentIndex = 0;
    return std::string();
  }
  // types holds every entry, so its key order is the order in which Write writes them.
  return types.keyAt(static_cast<std::size_t>(currentIndex));
}
