#include "support/ordinary_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>

namespace support {

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

UserIds ids_of(const passwd& entry) { return UserIds{entry.pw_uid, entry.pw_gid, entry.pw_name}; }

}  // namespace

std::optional<UserIds> ordinary_user() {
  if (geteuid() != 0) {
    const passwd* self = getpwuid(geteuid());
    return UserIds{geteuid(), getegid(), self != nullptr ? self->pw_name : "the running user"};
  }
  if (const passwd* nobody = getpwnam("nobody"); nobody != nullptr && nobody->pw_uid != 0) {
    return ids_of(*nobody);
  }
  std::optional<UserIds> found;
  setpwent();
  while (const passwd* entry = getpwent()) {
    if (entry->pw_uid != 0) {
      found = ids_of(*entry);
      break;
    }
  }
  endpwent();
  return found;
}

void hand_over(const std::filesystem::path& path, const UserIds& user) {
  if (geteuid() != 0) return;
  if (lchown(path.c_str(), user.uid, user.gid) != 0) fail("lchown");
}

AsUser::AsUser(const UserIds& user) {
  if (geteuid() != 0 || user.uid == 0) return;
  old_gid_ = getegid();
  const int count = getgroups(0, nullptr);
  if (count < 0) fail("getgroups");
  old_groups_.resize(static_cast<std::size_t>(count));
  if (getgroups(count, old_groups_.data()) < 0) fail("getgroups");
  // Groups first: once the user is no longer root, they cannot be changed.
  if (setgroups(1, &user.gid) != 0) fail("setgroups");
  if (setegid(user.gid) != 0) fail("setegid");
  if (seteuid(user.uid) != 0) fail("seteuid");
  switched_ = true;
}

AsUser::~AsUser() {
  if (!switched_) return;
  // Back to root before anything else; failing here would leave the rest of the tests as the
  // user, so it ends the program.
  if (seteuid(0) != 0 || setegid(old_gid_) != 0 ||
      setgroups(old_groups_.size(), old_groups_.data()) != 0) {
    std::terminate();
  }
  // A change of the effective user clears the process's dumpable flag; the leak checker of the
  // sanitizer build needs it to inspect the process at exit.
  prctl(PR_SET_DUMPABLE, 1);
}

}  // namespace support
