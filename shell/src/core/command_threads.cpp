/*
 * Runs each command on a thread of its own. Slots live in a std::list, so the Slot pointer a
 * thread holds stays valid while other slots are added or erased. A finishing thread marks its
 * slot done and lowers running_ under lock_. start reaps finished slots, and wait_all, also called
 * by the destructor, waits on changed_ until running_ is zero and then joins them.
 */
#include "command_threads.hpp"

#include <chrono>
#include <vector>

namespace tessary {

CommandThreads::~CommandThreads() { wait_all(); }

void CommandThreads::start(std::function<void()> work) {
  std::lock_guard guard(lock_);
  reap_locked();
  slots_.emplace_back();
  Slot* slot = &slots_.back();
  ++running_;
  slot->thread = std::thread([this, slot, work = std::move(work)]() mutable {
    try {
      work();
    } catch (...) {
      // A command answers its own failures; nothing may escape a thread.
    }
    // Releases the work's captures before the slot counts as done and outside lock_.
    work = nullptr;
    std::lock_guard done_guard(lock_);
    slot->done = true;
    --running_;
    changed_.notify_all();
  });
}

void CommandThreads::reap_locked() {
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (it->done) {
      it->thread.join();
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
}

void CommandThreads::wait_all(const std::function<void()>& pump) {
  std::unique_lock guard(lock_);
  while (running_ > 0) {
    if (pump) {
      guard.unlock();
      pump();
      guard.lock();
      changed_.wait_for(guard, std::chrono::milliseconds(5), [this] { return running_ == 0; });
    } else {
      changed_.wait(guard, [this] { return running_ == 0; });
    }
  }
  reap_locked();
}

size_t CommandThreads::running() const {
  std::lock_guard guard(lock_);
  return running_;
}

}  // namespace tessary
