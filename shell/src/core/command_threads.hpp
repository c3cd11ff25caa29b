// The threads that run the page's commands. Each command runs on a thread
// of its own; the owner waits for every one of them before it goes, so no
// command outlives the program object it works on (a write cut off at exit
// would leave its ".saving" file behind).
#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace tessary {

class CommandThreads {
 public:
  CommandThreads() = default;
  CommandThreads(const CommandThreads&) = delete;
  CommandThreads& operator=(const CommandThreads&) = delete;
  // Waits for every thread still running.
  ~CommandThreads();

  // Runs `work` on a new thread.
  void start(std::function<void()> work);
  // Waits until every thread has finished, calling `pump` (work the threads
  // may be waiting for, such as the main loop's) while it waits.
  void wait_all(const std::function<void()>& pump = nullptr);
  size_t running() const;

 private:
  struct Slot {
    std::thread thread;
    bool done = false;
  };
  void reap_locked();

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::list<Slot> slots_;
  size_t running_ = 0;
};

}  // namespace tessary
