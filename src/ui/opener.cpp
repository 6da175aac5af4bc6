#include "ui/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace ui {

namespace {

// Opener processes not yet reaped. Each is collected without waiting at a later request (or
// goes with the program), so the window never waits for the desktop.
std::vector<pid_t>& children() {
  static std::vector<pid_t> pids;
  return pids;
}

void reap_finished() {
  std::vector<pid_t>& pids = children();
  std::erase_if(pids, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

void open_address(std::string_view address, bool /*new_window*/) {
  reap_finished();
  std::string program = "xdg-open";
  std::string argument(address);
  char* argv[] = {program.data(), argument.data(), nullptr};
  // The opener and the browser or mail client it starts write nothing into the program's
  // own output: their standard streams go to /dev/null.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) {
    children().push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace ui
