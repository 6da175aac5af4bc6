/*
 * Runs ImageMagick's command-line programs as child processes through one spawn-and-wait helper,
 * turns any end other than exit status 0 into an exception, and collects printed output through a
 * temporary file instead of a pipe.
 */
#include "support/magick_cli.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "support/app_driver.h"
#include "support/temp_dir.h"

extern char** environ;

namespace support {
namespace {

// Runs `program` with `args`, one word each, without a shell; standard output goes to `out`.
// Throws std::runtime_error when it cannot start or does not exit with 0.
void run_tool(const std::string& program, const std::vector<std::string>& args,
              const std::string& out) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, so the list must be complete by now and stay
  // unchanged until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR means waiting again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line = program;
    for (const std::string& arg : args) line += " " + arg;
    throw std::runtime_error("failed: " + line);
  }
}

}  // namespace

void run_convert(const std::vector<std::string>& args) { run_tool("convert", args, "/dev/null"); }

std::string run_identify(const std::vector<std::string>& args) {
  TempDir dir;
  const std::filesystem::path out = dir / "identify.txt";
  run_tool("identify", args, out.string());
  return file_bytes(out);
}

}  // namespace support
