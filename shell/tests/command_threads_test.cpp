#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/command_threads.hpp"
#include "core/safe_write.hpp"
#include "test_util.hpp"

using namespace tessary;
using namespace std::chrono_literals;

namespace {

// A program object as the shell has one: what the commands work on, and the
// command threads declared last.
struct Program {
  std::string folder;
  std::atomic<bool> writing{false};
  CommandThreads threads;

  // A write that takes its time between the temporary file and the rename.
  void slow_write(const std::string& target, const std::string& bytes) {
    threads.start([this, target, bytes] {
      safe_write(target, bytes, [this](const char* from, const char* to) {
        writing = true;
        std::this_thread::sleep_for(300ms);
        return std::rename(from, to);
      });
    });
  }
};

}  // namespace

TEST(CommandThreads, AProgramGoesOnlyAfterItsCommandThreads) {
  scratch::TempDir dir;
  std::string target = dir / "Books/Novel.tessary";
  {
    Program program;
    program.slow_write(target, std::string(1 << 20, 'x'));
    while (!program.writing) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(scratch::exists(dir / "Books/.Novel.tessary.saving")) << "the write is under way";
    EXPECT_EQ(program.threads.running(), 1u);
  }  // the program object goes here, with a write in flight
  EXPECT_EQ(scratch::read_text(target).size(), size_t{1} << 20) << "the write finished";
  EXPECT_FALSE(scratch::exists(dir / "Books/.Novel.tessary.saving")) << "no temporary file is left behind";
}

TEST(CommandThreads, WaitingKeepsThePumpTurning) {
  CommandThreads threads;
  std::atomic<bool> answered{false};
  std::atomic<int> pumped{0};
  // A command that waits for the main loop (a dialog, a window) to answer.
  threads.start([&] {
    while (!answered) std::this_thread::sleep_for(1ms);
  });
  threads.wait_all([&] {
    if (++pumped >= 3) answered = true;
  });
  EXPECT_GE(pumped.load(), 3);
  EXPECT_EQ(threads.running(), 0u);
}

TEST(CommandThreads, ManyAtOnceAndFinishedOnesAreReaped) {
  CommandThreads threads;
  std::atomic<int> done{0};
  for (int i = 0; i < 50; ++i) {
    threads.start([&] {
      std::this_thread::sleep_for(2ms);
      ++done;
    });
  }
  threads.wait_all();
  EXPECT_EQ(done.load(), 50);
  threads.start([] { throw 42; });  // a throwing command takes nothing down
  threads.wait_all();
  EXPECT_EQ(threads.running(), 0u);
}
