/*
 * Tests WindowsState, which decides what each close request, page answer and timer tick leads to.
 * A quit waits until the given number of distinct windows has answered, or until eight seconds
 * have passed since it started. A book window's close is held until its page answers; after that a
 * further close goes straight through until window_gone forgets the label. Close waits get
 * numbered tokens, so a wait started for one window is never taken as current for a later window
 * with the same label, or for another label.
 */
#include <gtest/gtest.h>

#include <vector>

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
  // The third distinct label answers, and the count of 3 is reached.
  EXPECT_EQ(w.close_ready("book-b", 3, t0), CloseAction::exit);
}

TEST(QuitProtocol, AHungWindowIsCutOffAfterEightSeconds) {
  WindowsState w;
  auto t0 = Clock::now();
  EXPECT_EQ(w.close_ready("main", 2, t0), CloseAction::start_quit) << "the library page starts a quit";
  EXPECT_EQ(w.close_ready("main", 2, t0 + 1s), CloseAction::none);
  EXPECT_EQ(w.tick(t0 + 7900ms), CloseAction::none);
  // The eight seconds run from the start of the quit, not from the later answer at one second.
  EXPECT_EQ(w.tick(t0 + 8s), CloseAction::exit);
}

TEST(CloseProtocol, BookWindowsAskTheirPageFirst) {
  WindowsState w;
  auto t0 = Clock::now();
  EXPECT_EQ(w.request_close("book-a", 2, t0), CloseAction::hold_and_ask);
  EXPECT_EQ(w.close_ready("book-a", 2, t0), CloseAction::close_window);
  EXPECT_EQ(w.request_close("book-a", 2, t0), CloseAction::allow) << "an answered window closes without asking";
  // Without a quit, a tick never leads to an exit.
  EXPECT_EQ(w.tick(t0 + 60s), CloseAction::none) << "no quit, no exit";

  // Once gone, a new window with the same label must save before it closes.
  w.window_gone("book-a");
  EXPECT_EQ(w.request_close("book-a", 2, t0), CloseAction::hold_and_ask);
}

TEST(CloseProtocol, AnOldCloseWaitNeverReachesALaterWindowWithTheSameLabel) {
  WindowsState w;
  auto t0 = Clock::now();
  // Answered in time: the window closes, a new one with the same label opens.
  ASSERT_EQ(w.request_close("book-a", 2, t0), CloseAction::hold_and_ask);
  uint64_t first = w.start_close_wait("book-a");
  // The token stays current only until the window answers or goes away.
  EXPECT_TRUE(w.close_wait_current("book-a", first));
  EXPECT_EQ(w.close_ready("book-a", 2, t0), CloseAction::close_window);
  EXPECT_FALSE(w.close_wait_current("book-a", first)) << "answering ends the wait";
  w.window_gone("book-a");
  EXPECT_FALSE(w.close_wait_current("book-a", first));

  // Gone without answering (destroyed by other means): the wait ends too.
  ASSERT_EQ(w.request_close("book-a", 2, t0), CloseAction::hold_and_ask);
  uint64_t second = w.start_close_wait("book-a");
  EXPECT_NE(second, first);
  w.window_gone("book-a");
  EXPECT_FALSE(w.close_wait_current("book-a", second));

  // A window that never answers is still cut off by its own timer.
  ASSERT_EQ(w.request_close("book-b", 2, t0), CloseAction::hold_and_ask);
  uint64_t third = w.start_close_wait("book-b");
  EXPECT_TRUE(w.close_wait_current("book-b", third));
  // The token belongs to book-b, so it means nothing for book-a.
  EXPECT_FALSE(w.close_wait_current("book-a", third));
}

TEST(WindowLabels, OnlyBookLabelsOfTheRightShape) {
  // A label is accepted as "book-" followed by 1 to 75 characters of the kinds used here: ASCII
  // letters, digits, "_" and "-".
  for (std::string good : std::vector<std::string>{"book-a", "book-b1_x-Y", "book-" + std::string(75, 'k')}) {
    EXPECT_TRUE(is_book_window_label(good)) << good;
  }
  for (std::string bad : std::vector<std::string>{"main", "book-", "book", "Book-a", "book-a b", "book-ä", "book-a/../x", "book-a\"",
                          "book-" + std::string(76, 'k'), "xbook-a"}) {
    // Wrong prefix or case, an empty or overlong suffix, or any other character such as a space,
    // "ä", "/", "." or a quote is refused.
    EXPECT_FALSE(is_book_window_label(bad)) << bad;
  }
}
