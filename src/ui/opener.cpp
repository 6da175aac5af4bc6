#include "ui/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace ui {

namespace {

// Opener processes still running; reaped without waiting at the next request, so none stays
// behind as a zombie for long and the window never waits for one.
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
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) {
    children().push_back(pid);
  }
}

}  // namespace ui
