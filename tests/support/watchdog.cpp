#include "support/watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace support {

Watchdog::Watchdog(std::string step, std::chrono::milliseconds limit) {
  thread_ = std::thread([this, step = std::move(step), limit] {
    std::unique_lock lock(mutex_);
    if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
    std::fprintf(stderr, "FAILED: %s did not return within %lld ms\n", step.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_one();
  thread_.join();
}

}  // namespace support
