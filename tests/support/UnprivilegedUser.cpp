/*
 * Finds the user whom file modes restrict and lets tests act as that user in three ways: by
 * handing folders over, by prefixing commands with setpriv, or by switching this process's
 * effective identity for a scope. When the tests do not run as root, each of these leaves things
 * as they are. ActingAs saves the effective group and the supplementary groups before dropping
 * them, so that its destructor can restore them.
 */
#include "support/UnprivilegedUser.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vt::test {

namespace {

std::string lastCallFailed(const char* call) {
  return std::string(call) + ": " + std::system_category().message(errno);
}

}  // namespace

UnprivilegedUser::UnprivilegedUser() {
  if (::geteuid() != 0) {
    uid_ = ::geteuid();
    gid_ = ::getegid();
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  // A nobody with uid 0 would not be held back by modes, so it counts as missing.
  if (nobody == nullptr || nobody->pw_uid == 0) {
    failure_ = "the tests run as root and there is no user \"nobody\" to run as";
    return;
  }
  uid_ = nobody->pw_uid;
  gid_ = nobody->pw_gid;
}

void UnprivilegedUser::takeOver(const std::filesystem::path& folder) const {
  if (::geteuid() != 0 || !failure_.empty()) {
    return;
  }
  ::lchown(folder.c_str(), uid_, gid_);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    ::lchown(entry.path().c_str(), uid_, gid_);
  }
}

std::vector<std::string> UnprivilegedUser::command(
    const std::string& program, const std::vector<std::string>& arguments) const {
  std::vector<std::string> line;
  if (::geteuid() == 0) {
    line = {"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
            "--clear-groups", "--"};
  }
  line.push_back(program);
  line.insert(line.end(), arguments.begin(), arguments.end());
  return line;
}

ActingAs::ActingAs(const UnprivilegedUser& user) {
  if (!user.failure().empty()) {
    failure_ = user.failure();
    return;
  }
  if (::geteuid() != 0) {
    return;  // held back by modes already
  }
  groupBefore_ = ::getegid();
  const int count = ::getgroups(0, nullptr);
  groupsBefore_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  if (count > 0 && ::getgroups(count, groupsBefore_.data()) < 0) {
    failure_ = lastCallFailed("getgroups");
    return;
  }
  // The C library changes these for every thread of the process.
  if (::setgroups(0, nullptr) != 0) {
    failure_ = lastCallFailed("setgroups");
    return;
  }
  // Set as soon as the groups are dropped, so the destructor restores them even if a later step
  // fails.
  switched_ = true;
  // The group changes before the user: once seteuid has left root, setegid to another group would
  // no longer be allowed.
  if (::setegid(user.gid()) != 0) {
    failure_ = lastCallFailed("setegid");
    return;
  }
  if (::seteuid(user.uid()) != 0) {
    failure_ = lastCallFailed("seteuid");
  }
}

ActingAs::~ActingAs() {
  if (!switched_) {
    return;
  }
  // Back to root first: only root may set the groups again.
  if (::seteuid(0) == 0) {
    ::setegid(groupBefore_);
    ::setgroups(groupsBefore_.size(), groupsBefore_.data());
  }
}

}  // namespace vt::test
