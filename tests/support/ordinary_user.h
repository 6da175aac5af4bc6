#pragma once
// Acting as an ordinary user: root passes every permission check, so the tests of what a user
// may not write switch to a user who is not root while the step runs.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace support {

// The ids of a user account. Copyable.
struct UserIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
};

// The user the tests act as: the running user when that is not root; for root, "nobody", or
// else the first account of the password database that is not root; nothing where there is
// none (the test then skips, saying so).
std::optional<UserIds> ordinary_user();

// Gives `path` (not what is inside it) to `user`, so that the user may create and replace files
// in it, or may change it. Nothing happens when the process is not root.
void hand_over(const std::filesystem::path& path, const UserIds& user);

// Acts as `user` while the object lives: the effective user and group and the supplementary
// groups become the user's, so that every permission check is the user's; the real and saved
// ids stay root's, so that the destructor can switch back. Does nothing when the process is not
// root. Neither copyable nor movable.
class AsUser {
 public:
  explicit AsUser(const UserIds& user);
  ~AsUser();
  AsUser(const AsUser&) = delete;
  AsUser& operator=(const AsUser&) = delete;

 private:
  bool switched_ = false;
  gid_t old_gid_ = 0;
  std::vector<gid_t> old_groups_;
};

}  // namespace support
