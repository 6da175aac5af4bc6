#pragma once
// A bound on a step that must return: a read that blocks for good (a pipe named like an image)
// fails the test program instead of hanging it until the test runner gives up.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace support {

// While the object lives, a thread waits for it to go; when `limit` passes first, it reports
// `step` on standard error and ends the test program with a failure status. Measures nothing:
// the limit is a generous bound, not a goal. Neither copyable nor movable.
class Watchdog {
 public:
  explicit Watchdog(std::string step, std::chrono::milliseconds limit = std::chrono::seconds(60));
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace support
