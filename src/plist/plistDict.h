#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "plist/OrderedMap.h"

class plist;

namespace vt {
class PlistXmlReader;
}

// One dict or array node of a property-list tree. Every entry has its type name in `types`; a
// scalar entry also has its value text in `values`, a "dict" or "array" entry a child node in
// `children` whose key stands at the same place in `childrenNames`. An array node's entries have
// the keys "0", "1", "2" ... in order.
//
// Failures go to the document's shared error state (`rootClass`): operations that begin a check
// clear it, a failure sets it and returns a neutral result. Typed reads of a key the node lacks
// let the map's KeyNotFoundError through; a node without a document raises AbsentObjectError
// when it has to clear or set the error state.
class plistDict {
 public:
  plistDict();
  ~plistDict();
  plistDict(const plistDict&) = delete;
  plistDict& operator=(const plistDict&) = delete;

  // Reading and writing a settings file.

  // How deep containers may nest in a file that is read: far above any real file, far below
  // what the reader's recursion can take.
  static constexpr int kMaxNesting = 256;

  // Replaces the entries (children stay) and the links, then, with `read`, reads entries from
  // the stream, whose last token was this node's start tag, up to its end tag or the end of the
  // stream. Entries are read as a property list holds them: in a dict a <key> before each value,
  // in an array values alone; a key that stands twice keeps its first place and takes its last
  // value. A container nested deeper than kMaxNesting raises TooDeeplyNestedError; what is no
  // property list (a value without its key, a key without its value, an element that no
  // property list holds, an element inside a key or a value) raises vt::MalformedPlistError, as
  // the stream does for what is not well-formed XML.
  void Load(vt::PlistXmlReader* stream, const std::string& nodeName, bool asArray,
            plistDict* parentNode, plist* document, bool read);
  // Whether the last Load with `read` met this node's end tag; false when the stream ran out
  // first (a file cut short, or a container inside that never closes).
  bool endTagRead() const { return endTagRead_; }
  // Writes the entries as lines indented by `level` tabs.
  void Write(std::ostream& stream, std::int32_t level) const;

  // Lookups of child nodes: the first child held under the key, or none.
  plistDict* child(const std::string& key) const;
  plistDict* index(std::int32_t i) const;
  std::int32_t count() const;

  // Typed values.
  std::string GetValue(const std::string& key);
  std::string GetType(const std::string& key) const;
  std::string GetString(const std::string& key);
  std::string GetData(const std::string& key);
  std::int32_t GetInteger(const std::string& key);
  double GetDouble(const std::string& key);
  bool GetBoolean(const std::string& key);
  std::optional<vt::Date> GetDate(const std::string& key);
  void SetString(const std::string& key, const std::string& value);
  void SetData(const std::string& key, const std::string& value);
  void SetInteger(const std::string& key, double value);
  void SetDouble(const std::string& key, double value);
  void SetBoolean(const std::string& key, bool value);
  void SetDate(const std::string& key, const vt::Date& value);

  // Children and arrays.
  void AddChild(const std::string& key);
  bool AddArray(const std::string& key);
  void AppendInteger(std::int32_t value);
  void AppendDict();
  void AppendArray();
  void AppendBoolean(bool value);
  void AppendDouble(double value);
  void AppendString(const std::string& value);
  void AppendData(const std::string& value);
  void AppendDate(const vt::Date& value);
  bool CheckArray();
  // Removes the array element at the index and moves every later element down one key.
  void Remove(std::int32_t index);
  // A text of an optional "-" and digits removes by index; any other text removes that key.
  void Remove(const std::string& keyOrIndex);

  // The cursor over the keys, in the order in which they are written.
  void MoveNext();
  void MoveFirst();
  void MoveLast();
  std::string CurrentKey();

  vt::OrderedMap values;
  vt::OrderedMap types;
  std::string name;
  std::int32_t indexOf = -1;
  plistDict* parent = nullptr;  // not owned
  std::int32_t currentIndex = 0;
  bool eof = false;

 protected:
  bool TypeOK(const std::string& key);
  std::int32_t CheckType(const std::string& key, const std::string& typeName);
  static std::string MakeTwo(std::int32_t n);

  std::vector<std::unique_ptr<plistDict>> children;
  std::vector<std::string> childrenNames;
  bool isArray = false;
  plist* rootClass = nullptr;  // not owned

 private:
  bool endTagRead_ = false;

  void clearError();
  void report(const std::string& message);

  // Stores the value and type unless the key holds an entry of another type.
  void setScalar(const std::string& key, const std::string& typeName, const std::string& value);
  // The next array key with its type name (and value for a scalar); false on a dict node.
  bool appendScalar(const std::string& typeName, const std::string& value);
  bool appendContainer(const std::string& typeName, bool nameIsKey);
  plistDict& addChildNode(const std::string& key, const std::string& childName, bool childIsArray);

  void removeAt(std::int32_t index);
  void removeKey(const std::string& key);
  // Removes the child node held under the key, if any; the key's entry stays.
  void removeChildNode(const std::string& key);

  static std::string dateText(const vt::Date& date);
};
