/*
 * Tracks which paths the page may read or write, with every list guarded by one mutex. It holds
 * the user's chosen paths (a set for lookups and a vector that keeps pick order, saved as a JSON
 * array), the paths found by folder picks, and a queue of opened book files that take_opened hands
 * over and empties. load should run before any choose, because choose rewrites the file from the
 * in-memory list alone. may_read extends may_write, which extends in_books_folder with the chosen
 * set, and backup copies are allowed when their folder holds books in scope.
 */
#include "files_state.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

#include "paths.hpp"
#include "safe_write.hpp"

namespace tessary {

Files::Files(const Places& places, std::string chosen_file) : places_(places), chosen_file_(std::move(chosen_file)) {}

void Files::load() {
  std::lock_guard guard(lock_);
  chosen_.clear();
  chosen_order_.clear();
  std::ifstream in(chosen_file_);
  if (!in) return;
  // Parsing with no callback and exceptions off turns bad JSON into a discarded value, which is
  // not an array, so a damaged file leaves an empty list instead of throwing.
  nlohmann::json list = nlohmann::json::parse(in, nullptr, false);
  if (!list.is_array()) return;
  for (const auto& item : list) {
    if (!item.is_string()) continue;
    // Entries that normalise_path rejects are dropped, and insert reports duplicates, so a file
    // listing the same book twice yields one entry in its first position.
    if (auto p = normalise_path(item.get<std::string>()); p && chosen_.insert(*p).second) chosen_order_.push_back(*p);
  }
}

// The caller must hold lock_; the vector is saved, so the file keeps the order of picks.
void Files::save_locked() const {
  nlohmann::json list = chosen_order_;
  // Failing to keep the list costs the user a re-pick next run, nothing more.
  safe_write(chosen_file_, list.dump(2) + "\n");
}

void Files::choose(const std::string& normalised) {
  std::lock_guard guard(lock_);
  // A path chosen again neither moves in the list nor rewrites the file.
  if (!chosen_.insert(normalised).second) return;
  chosen_order_.push_back(normalised);
  save_locked();
}

void Files::add_found(const std::vector<std::string>& paths) {
  std::lock_guard guard(lock_);
  found_.insert(paths.begin(), paths.end());
}

void Files::queue_opened(const std::vector<std::string>& paths) {
  std::lock_guard guard(lock_);
  waiting_.insert(waiting_.end(), paths.begin(), paths.end());
}

std::vector<std::string> Files::take_opened() {
  std::lock_guard guard(lock_);
  std::vector<std::string> out;
  // Swapping hands out the whole queue and leaves waiting_ empty, so each opened path is taken
  // once.
  out.swap(waiting_);
  return out;
}

std::vector<std::string> Files::chosen() const {
  std::lock_guard guard(lock_);
  return chosen_order_;
}

// Both the path and its link-resolved target must be book files, the path's parent must equal a
// books folder exactly, and the target's parent must equal that folder resolved. For example,
// /Books/a.tessary linking to /Other/a.tessary fails, since /Other is not /Books resolved.
bool Files::in_books_folder(const std::string& path) const {
  if (!is_book_file(path)) return false;
  std::vector<std::string> folders{places_.default_folder()};
  if (auto chosen = places_.chosen_folder()) folders.push_back(*chosen);
  const std::string parent = parent_of(path);
  // A link inside the books folder must not lead the page anywhere else, so
  // the resolved path has to pass the same rule.
  const std::string resolved = resolve_links(path);
  if (!is_book_file(resolved)) return false;
  const std::string resolved_parent = parent_of(resolved);
  for (const std::string& folder : folders) {
    if (parent == folder && resolved_parent == resolve_links(folder)) return true;
  }
  return false;
}

bool Files::may_write(const std::string& normalised) const {
  if (in_books_folder(normalised)) return true;
  std::lock_guard guard(lock_);
  return chosen_.count(normalised) > 0;
}

bool Files::may_read(const std::string& normalised) const {
  // may_write takes and releases lock_ itself, and std::mutex is not recursive, so the lock is
  // taken here only after that call returns.
  if (may_write(normalised)) return true;
  {
    std::lock_guard guard(lock_);
    if (found_.count(normalised) > 0) return true;
  }
  return backup_in_scope(normalised);
}

bool Files::holds_books_in_scope(const std::string& folder) const {
  if (folder == places_.default_folder()) return true;
  if (auto chosen = places_.chosen_folder(); chosen && folder == *chosen) return true;
  std::lock_guard guard(lock_);
  // Any other folder is in scope only when it is the direct parent of a chosen book file.
  for (const std::string& path : chosen_) {
    if (is_book_file(path) && parent_of(path) == folder) return true;
  }
  return false;
}

bool Files::backup_in_scope(const std::string& normalised) const {
  if (!is_backup_copy(normalised)) return false;
  const std::string resolved = resolve_links(normalised);
  if (!is_backup_copy(resolved)) return false;
  // <folder>/Tessary Backups/<book>/<copy>: the folder the backups sit beside.
  const std::string folder = parent_of(parent_of(parent_of(normalised)));
  if (parent_of(parent_of(parent_of(resolved))) != resolve_links(folder)) return false;
  return holds_books_in_scope(folder);
}

}  // namespace tessary
