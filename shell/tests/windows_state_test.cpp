#include <gtest/gtest.h>

#include "core/windows_state.hpp"

using namespace tessary;
using namespace std::chrono_literals;

TEST(QuitProtocol, ExitsWhenEveryDistinctWindowAnswered) {
  WindowsState w;
  auto t0 = Clock::now();
  EXPECT_EQ(w.request_close("main", 3, t0), CloseAction::start_quit);
  EXPECT_TRUE(w.quitting());
  EXPECT_EQ(w.request_close("main", 3, t0), CloseAction::none) << "a second close does not restart the quit";
  EXPECT_EQ(w.close_ready("book-a", 3, t0), CloseAction::none);
  EXPECT_EQ(w.close_ready("book-a", 3, t0), CloseAction::none) << "the same window counts once";
  EXPECT_EQ(w.close_ready("main", 3, t0), CloseAction::none);
  EXPECT_EQ(w.close_ready("book-b", 3, t0), CloseAction::exit);
}

TEST(QuitProtocol, AHungWindowIsCutOffAfterEightSeconds) {
  WindowsState w;
  auto t0 = Clock::now();
  EXPECT_EQ(w.close_ready("main", 2, t0), CloseAction::start_quit) << "the library page starts a quit";
  EXPECT_EQ(w.close_ready("main", 2, t0 + 1s), CloseAction::none);
  EXPECT_EQ(w.tick(t0 + 7900ms), CloseAction::none);
  EXPECT_EQ(w.tick(t0 + 8s), CloseAction::exit);
}

TEST(CloseProtocol, BookWindowsAskTheirPageFirst) {
  WindowsState w;
  auto t0 = Clock::now();
  EXPECT_EQ(w.request_close("book-a", 2, t0), CloseAction::hold_and_ask);
  EXPECT_EQ(w.close_ready("book-a", 2, t0), CloseAction::close_window);
  EXPECT_EQ(w.request_close("book-a", 2, t0), CloseAction::allow) << "an answered window closes without asking";
  EXPECT_EQ(w.tick(t0 + 60s), CloseAction::none) << "no quit, no exit";

  // Once gone, a new window with the same label must save before it closes.
  w.window_gone("book-a");
  EXPECT_EQ(w.request_close("book-a", 2, t0), CloseAction::hold_and_ask);
}
