#pragma once

#include <filesystem>

namespace vt::test {

// Keeps every entry of a folder as it is while the object lives: no file can be created, renamed
// or removed in it (its files' contents stay writable). The folder loses its write permissions;
// for root, who is not held back by them, it is also made immutable. Everything is put back when
// the object goes, or at unlock().
class LockedFolder {
 public:
  explicit LockedFolder(std::filesystem::path folder);
  ~LockedFolder();
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  // Whether the lock holds: a file made in the folder as a probe fails.
  bool holds() const;
  // The errno with which creating a file in a locked folder fails: EPERM for root (the immutable
  // flag), EACCES for everyone else (the permissions).
  static int creationError();
  void unlock();

 private:
  std::filesystem::path folder_;
  bool locked_ = false;
};

}  // namespace vt::test
