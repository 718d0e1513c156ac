/*
 * Looks up and counts a node's children, creates child nodes that take their parent's document,
 * and sets or clears the error flag and message that all nodes of one document share.
 */
#include "plist/plistDict.h"

#include "platform/Errors.h"
#include "plist/plist.h"

plistDict::plistDict() = default;
plistDict::~plistDict() = default;

plistDict* plistDict::child(const std::string& key) const {
  for (std::size_t position = 0; position < childrenNames.size(); ++position) {
    if (childrenNames[position] == key) {
      return children[position].get();
    }
  }
  return nullptr;
}

plistDict* plistDict::index(std::int32_t i) const {
  return child(std::to_string(i));
}

// Entries are counted by their types, containers and scalars alike.
std::int32_t plistDict::count() const {
  return static_cast<std::int32_t>(types.size());
}

void plistDict::clearError() {
  plist& document = *vt::require(rootClass, "property-list node without a document");
  document.error = false;
  document.errorMessage.clear();
}

void plistDict::report(const std::string& message) {
  plist& document = *vt::require(rootClass, "property-list node without a document");
  document.error = true;
  document.errorMessage = message;
}

// No type is stored here: a caller must set the key in types, or Write never writes the child.
plistDict& plistDict::addChildNode(const std::string& key, const std::string& childName,
                                   bool childIsArray) {
  auto node = std::make_unique<plistDict>();
  node->name = childName;
  node->isArray = childIsArray;
  node->parent = this;
  node->rootClass = rootClass;
  childrenNames.push_back(key);
  children.push_back(std::move(node));
  return *children.back();
}
