// The files the page may reach: the paths the user chose (kept on disk),
// the files found by folder picks, and the book files waiting to be opened.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "places.hpp"

namespace tessary {

inline constexpr const char* not_full_path_message = "Not a full path";
inline constexpr const char* out_of_scope_prefix = "Tessary may only open files you chose: ";

class Files {
 public:
  Files(const Places& places, std::string chosen_file);

  // Reads "files-you-chose.json"; an unreadable file means an empty list.
  void load();
  // Adds a path to the chosen list and rewrites the file (under the lock,
  // so additions are saved in order).
  void choose(const std::string& normalised);
  void add_found(const std::vector<std::string>& paths);
  void queue_opened(const std::vector<std::string>& paths);
  std::vector<std::string> take_opened();

  bool may_write(const std::string& normalised) const;
  bool may_read(const std::string& normalised) const;
  // A backup copy ("<folder>/Tessary Backups/<book>/<copy>.tessary") whose
  // <folder> is a books folder or holds a book the user chose; links may
  // not lead it anywhere else.
  bool backup_in_scope(const std::string& normalised) const;

  std::vector<std::string> chosen() const;

 private:
  bool in_books_folder(const std::string& path) const;
  bool holds_books_in_scope(const std::string& folder) const;
  void save_locked() const;

  const Places& places_;
  std::string chosen_file_;
  mutable std::mutex lock_;
  std::vector<std::string> chosen_order_;
  std::set<std::string> chosen_;
  std::set<std::string> found_;
  std::vector<std::string> waiting_;
};

}  // namespace tessary
