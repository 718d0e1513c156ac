#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WriteOutcome.h"
#include "plist/plistDict.h"

// An XML property-list document bound to a file: its root dict node, the lines before the root's
// entries (written back unchanged), and the error state that the document and all its nodes
// share. Nodes hold a pointer back to their document, so a document never moves.
class plist {
 public:
  // Loads `file`, or `fallback` when `file` does not exist; `Save` always writes `file`.
  plist(const std::filesystem::path& file, const std::filesystem::path& fallback);
  explicit plist(const std::filesystem::path& file);
  plist(const plist&) = delete;
  plist& operator=(const plist&) = delete;

  // Writes the whole document into its file, replacing it atomically with a file that only its
  // owner may read (it holds a password). A failure sets the error state and leaves the old file.
  // A file that is a symbolic link is saved through it: the link stays.
  void Save();
  // Why the last Save failed, in the system's words ("Permission denied"); empty when it wrote
  // the file or no Save has run. The error message itself stays the document's own.
  const std::string& saveFailure() const { return lastSave_.reason(); }
  // Whether the file no longer holds what this document last read from it or wrote into it:
  // another program (or another run of this one) has saved it since. A file that cannot be read
  // now counts as changed.
  bool changedOnDisk() const;
  void Load(const std::filesystem::path& file, const std::filesystem::path& fallback);

  std::unique_ptr<plistDict> root;
  bool error = false;
  std::string errorMessage;

  // True when the file exists and holds bytes but could not be read as a property list (no root
  // dictionary, a root dictionary that never closes, XML that is not well-formed or no property
  // list, or containers nested deeper than the reader follows). Such a file must not be
  // overwritten: saving would keep its old bytes as header lines and add the entries after them, or
  // replace settings that were only partly read. An empty file reads like a missing one.
  bool unreadable() const { return unreadable_; }
  // True when the file exists but could not be opened: the reader lacks the permission, or it
  // is no regular file (a folder, a pipe, a device). Its owner has to mend that; the file must
  // not be replaced meanwhile.
  bool cannotBeOpened() const { return !openFailure_.empty(); }
  // Why it could not be opened ("Permission denied", "not a regular file"); empty otherwise.
  const std::string& openFailure() const { return openFailure_; }

 protected:
  std::optional<std::filesystem::path> savePath;
  std::vector<std::string> headers;

 private:
  void appendDefaultHeaders();
  void fail(const std::string& message);
  void startEmpty(const std::string& message);
  void startUnopened(const std::string& message, const std::string& why);
  void startUnreadable(const std::string& message);

  bool unreadable_ = false;
  // The root dictionary stands in a <plist> element, as in every file this program writes; a
  // file may also hold the dictionary alone.
  bool rootInsidePlist_ = true;
  std::string openFailure_;
  vt::WriteOutcome lastSave_ = vt::WriteOutcome::written();
  // The file's bytes as this document last read or wrote them; nothing while it knows of none
  // (the file was not there).
  std::optional<std::string> knownBytes_;
};
