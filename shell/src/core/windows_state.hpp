// The close and quit protocol as a plain state machine. The platform layer
// feeds it window events and clock ticks and carries out what it answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace tessary {

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::seconds close_wait{8};

enum class CloseAction {
  none,          // nothing to do now
  allow,         // let the window close
  hold_and_ask,  // keep the window, send "closing" with why "close" to it, start its timer
  start_quit,    // keep the window, send "closing" with why "quit" to all, start the quit timer
  close_window,  // close the caller's window now
  exit,          // leave the program
};

// Book window labels: "book-" and then ASCII letters, digits, "-" and "_",
// 6 to 80 characters in all.
bool is_book_window_label(const std::string& label);

class WindowsState {
 public:
  // The user asked to close a window (title-bar button or system command).
  CloseAction request_close(const std::string& label, size_t open_windows, Clock::time_point now);
  // A page called fl_close_ready.
  CloseAction close_ready(const std::string& label, size_t open_windows, Clock::time_point now);
  // The quit timer: exit once the wait is over.
  CloseAction tick(Clock::time_point now);
  // A window is gone: its label may belong to a new window later, which
  // must ask again before it closes.
  void window_gone(const std::string& label);

  // A book window's close wait: each request gets a fresh token, and the
  // timer may act only while its token is still the window's current one.
  // Answering or going away ends the wait, so a timer left over from an
  // earlier window can never close a later window with the same label.
  uint64_t start_close_wait(const std::string& label);
  bool close_wait_current(const std::string& label, uint64_t token) const;

  bool quitting() const;
  bool has_answered(const std::string& label) const;

 private:
  CloseAction begin_quit(size_t open_windows, Clock::time_point now);

  mutable std::mutex lock_;
  std::set<std::string> answered_;
  std::map<std::string, uint64_t> close_waits_;
  uint64_t next_token_ = 0;
  bool quit_in_progress_ = false;
  size_t quit_expected_ = 0;
  std::set<std::string> quit_answered_;
  bool wait_over_ = false;
  Clock::time_point quit_started_{};
};

}  // namespace tessary
