/*
 * Implements the close and quit state machine: request_close and close_ready tell the platform
 * what to do with a window, tick ends a quit once close_wait has passed, and per-label tokens tell
 * a book window's current close timer from stale ones. Every public method takes lock_, and
 * begin_quit is called only with it held. answered_ keeps the labels whose page agreed to close,
 * so a later close request for them is let through until window_gone forgets the label. A quit
 * ends when as many windows have answered as were open at its start, or when tick finds the wait
 * over.
 */
#include "windows_state.hpp"

#include <algorithm>

namespace tessary {

namespace {
constexpr const char* library_label = "main";
}

bool is_book_window_label(const std::string& label) {
  // "book-" is 5 characters, so the minimum of 6 demands at least one character after it; "book-"
  // alone is rejected.
  if (label.size() < 6 || label.size() > 80 || label.rfind("book-", 0) != 0) return false;
  for (size_t i = 5; i < label.size(); ++i) {
    char c = label[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

CloseAction WindowsState::begin_quit(size_t open_windows, Clock::time_point now) {
  quit_in_progress_ = true;
  quit_expected_ = std::max<size_t>(1, open_windows);
  quit_answered_.clear();
  wait_over_ = false;
  quit_started_ = now;
  return CloseAction::start_quit;
}

CloseAction WindowsState::request_close(const std::string& label, size_t open_windows, Clock::time_point now) {
  std::lock_guard guard(lock_);
  // Checked before the quit test, so a window whose page has already answered can still close
  // during a quit.
  if (answered_.count(label)) return CloseAction::allow;
  if (quit_in_progress_) return CloseAction::none;
  if (label == library_label) return begin_quit(open_windows, now);
  return CloseAction::hold_and_ask;
}

CloseAction WindowsState::close_ready(const std::string& label, size_t open_windows, Clock::time_point now) {
  std::lock_guard guard(lock_);
  if (quit_in_progress_) {
    // Once the quit wait has run out, any late answer exits at once instead of being counted.
    if (wait_over_) return CloseAction::exit;
    quit_answered_.insert(label);
    answered_.insert(label);
    // Example: three windows open at the quit, so quit_expected_ is 3 and the third distinct label
    // to answer returns exit; a label that answers twice counts once because quit_answered_ is a
    // set.
    return quit_answered_.size() >= quit_expected_ ? CloseAction::exit : CloseAction::none;
  }
  if (label == library_label) return begin_quit(open_windows, now);
  answered_.insert(label);
  close_waits_.erase(label);
  return CloseAction::close_window;
}

CloseAction WindowsState::tick(Clock::time_point now) {
  std::lock_guard guard(lock_);
  if (!quit_in_progress_) return CloseAction::none;
  if (now - quit_started_ >= close_wait) wait_over_ = true;
  return wait_over_ ? CloseAction::exit : CloseAction::none;
}

void WindowsState::window_gone(const std::string& label) {
  std::lock_guard guard(lock_);
  answered_.erase(label);
  close_waits_.erase(label);
}

uint64_t WindowsState::start_close_wait(const std::string& label) {
  std::lock_guard guard(lock_);
  // Tokens only grow, so a new wait for the same label always replaces the old value and makes
  // every earlier token stale.
  close_waits_[label] = ++next_token_;
  return next_token_;
}

bool WindowsState::close_wait_current(const std::string& label, uint64_t token) const {
  std::lock_guard guard(lock_);
  auto it = close_waits_.find(label);
  return it != close_waits_.end() && it->second == token;
}

bool WindowsState::quitting() const {
  std::lock_guard guard(lock_);
  return quit_in_progress_;
}

bool WindowsState::has_answered(const std::string& label) const {
  std::lock_guard guard(lock_);
  return answered_.count(label) > 0;
}

}  // namespace tessary
