#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vt::test {

// A user whom file modes hold back, for tests of files that cannot be opened. Root is not held
// back by modes, so a test running as root acts as "nobody" instead; any other user is held back
// already and stays who it is. Tests that need one fail, never skip, when there is none.
class UnprivilegedUser {
 public:
  // Who that user is: "nobody" when the tests run as root, the tests' own user otherwise.
  UnprivilegedUser();

  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  // Empty when the user is known; otherwise why there is none.
  const std::string& failure() const { return failure_; }

  // Gives everything below the folder, and the folder, to the user, as a user's home is theirs.
  void takeOver(const std::filesystem::path& folder) const;

  // The command line that runs a program as that user: setpriv first when the tests run as
  // root, the program alone otherwise.
  std::vector<std::string> command(const std::string& program,
                                   const std::vector<std::string>& arguments) const;

 private:
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::string failure_;
};

// While the object lives, this process acts as the unprivileged user for every file it opens
// (its effective user and group, without supplementary groups); who it was is put back when the
// object goes. `holds()` tells whether file modes now hold it back.
class ActingAs {
 public:
  explicit ActingAs(const UnprivilegedUser& user);
  ~ActingAs();
  ActingAs(const ActingAs&) = delete;
  ActingAs& operator=(const ActingAs&) = delete;

  bool holds() const { return ::geteuid() != 0 && failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  bool switched_ = false;
  gid_t groupBefore_ = 0;
  std::vector<gid_t> groupsBefore_;
  std::string failure_;
};

}  // namespace vt::test
