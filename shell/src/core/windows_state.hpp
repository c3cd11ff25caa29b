// The close and quit protocol as a plain state machine. The platform layer
// feeds it window events and clock ticks and carries out what it answers.
#pragma once

#include <chrono>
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

  bool quitting() const;
  bool has_answered(const std::string& label) const;

 private:
  CloseAction begin_quit(size_t open_windows, Clock::time_point now);

  mutable std::mutex lock_;
  std::set<std::string> answered_;
  bool quit_in_progress_ = false;
  size_t quit_expected_ = 0;
  std::set<std::string> quit_answered_;
  bool wait_over_ = false;
  Clock::time_point quit_started_{};
};

}  // namespace tessary
