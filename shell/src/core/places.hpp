// Where books go: the default books folder and the one the user chose.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace tessary {

class Places {
 public:
  // `documents` is the user's Documents folder (empty when there is none).
  Places(std::string config_dir, const std::string& documents, const std::string& home);

  std::string default_folder() const { return default_folder_; }
  // The folder named in "books-folder.json", reachable or not.
  std::optional<std::string> chosen_folder() const;
  // The chosen folder while it exists as a folder, else the default one.
  std::string current_folder() const;
  std::string config_dir() const { return config_dir_; }
  // Keeps `folder` (absolute, normalised) as the chosen one; the default
  // folder is kept as no choice. The system's error text, empty on success.
  std::string choose(const std::string& folder);
  // Forgets the choice (a missing settings file is fine).
  void reset();

 private:
  std::string config_dir_;
  std::string default_folder_;
  mutable std::mutex lock_;
};

}  // namespace tessary
