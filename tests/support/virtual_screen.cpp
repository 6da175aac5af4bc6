#include "support/virtual_screen.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "support/app_driver.h"
#include "tk/widget.h"

namespace support {

namespace {

using namespace std::chrono_literals;

// Starts `argv` as a child that dies with the test process, with DISPLAY set to `display` when
// it is given, and `keep_fd` left open for it.
pid_t start_child(std::vector<std::string> argv, const std::string& display, int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep_fd) close(fd);
    }
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void end_child(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

VirtualScreen::VirtualScreen(int width, int height, int dpi) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // -displayfd: the server takes the first free display number and writes it once it is ready.
  std::vector<std::string> server = {
      "Xvfb",      "-displayfd", std::to_string(fds[1]),
      "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
      "-nolisten", "tcp"};
  if (dpi > 0) server.insert(server.end(), {"-dpi", std::to_string(dpi)});
  server_ = start_child(server, "", fds[1]);
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    end_child(server_);
    throw std::runtime_error("Xvfb did not start");
  }
  display_ = ":" + number;
  manager_ = start_child({"openbox"}, display_);

  // The manager is ready once it frames a window that is mapped.
  tk::Interp& interp = driver_interp(display_);
  tk::Root root(interp);
  tk::Toplevel probe(root);
  const auto start = std::chrono::steady_clock::now();
  bool framed = false;
  for (int round = 0; !framed && std::chrono::steady_clock::now() - start < 10s; ++round) {
    // A window mapped before the manager was listening goes unnoticed by it; mapping it again
    // now and then asks anew.
    if (round % 50 == 49) {
      interp.call({"wm", "withdraw", probe.path()});
      interp.update();
      interp.call({"wm", "deiconify", probe.path()});
    }
    interp.update();
    framed = std::stoll(interp.call({"wm", "frame", probe.path()}).str(), nullptr, 0) !=
             interp.call({"winfo", "id", probe.path()}).as_int();
    if (!framed) std::this_thread::sleep_for(20ms);
  }
  probe.destroy();
  interp.update();
  if (!framed) {
    // The server stays up: this process is connected to it now, and Xlib ends a process whose
    // connection breaks. It goes when the test program does.
    end_child(manager_);
    throw std::runtime_error("openbox did not take the window in on " + display_);
  }
}

VirtualScreen::~VirtualScreen() {
  end_child(manager_);
  end_child(server_);
}

VirtualScreen& virtual_screen(int width, int height, int dpi) {
  static std::map<std::tuple<int, int, int>, std::unique_ptr<VirtualScreen>> screens;
  std::unique_ptr<VirtualScreen>& screen = screens[{width, height, dpi}];
  if (!screen) screen = std::make_unique<VirtualScreen>(width, height, dpi);
  return *screen;
}

}  // namespace support
