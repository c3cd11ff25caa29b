/*
 * Keeps the user's chosen books folder as one JSON string in books-folder.json inside
 * `config_dir_`, and falls back to a default "Tessary Books" folder under Documents or home. Every
 * read reopens the file under the mutex, so a change from another thread or process is seen next
 * time. `choose` writes the file through `safe_write`. Choosing the default folder, like `reset`,
 * deletes the file instead of storing it.
 */
#include "places.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "paths.hpp"
#include "safe_write.hpp"

namespace tessary {

Places::Places(std::string config_dir, const std::string& documents, const std::string& home)
    : config_dir_(std::move(config_dir)) {
  // Home is used when Documents is empty or isn't an existing folder.
  std::string base = documents.empty() || !is_directory(documents) ? home : documents;
  // If `base` is relative, normalising fails and the plain concatenation is kept.
  default_folder_ = normalise_path(base + "/Tessary Books").value_or(base + "/Tessary Books");
}

std::optional<std::string> Places::chosen_folder() const {
  std::lock_guard guard(lock_);
  std::ifstream in(config_dir_ + "/books-folder.json");
  if (!in) return std::nullopt;
  // With exceptions off, bad JSON parses to a discarded value, which isn't a string, so it yields
  // nothing.
  nlohmann::json value = nlohmann::json::parse(in, nullptr, false);
  if (!value.is_string()) return std::nullopt;
  return normalise_path(value.get<std::string>());
}

std::string Places::current_folder() const {
  auto chosen = chosen_folder();
  // A chosen folder that has been removed or is now a file falls back to the default without
  // forgetting the choice.
  if (chosen && is_directory(*chosen)) return *chosen;
  return default_folder_;
}

std::string Places::choose(const std::string& folder) {
  // This test runs before the lock is taken because `reset` locks the same non-recursive mutex.
  if (folder == default_folder_) {
    reset();
    return {};
  }
  std::lock_guard guard(lock_);
  std::error_code ec;
  std::filesystem::create_directories(config_dir_, ec);
  if (ec) return ec.message();
  auto written = safe_write(config_dir_ + "/books-folder.json", nlohmann::json(folder).dump() + "\n");
  if (auto* err = std::get_if<WriteError>(&written)) {
    // Only the system's words: the caller says what failed.
    auto at = err->message.rfind(": ");
    // "Couldn’t write /p/.x.saving: Permission denied" becomes "Permission denied".
    return at == std::string::npos ? err->message : err->message.substr(at + 2);
  }
  return {};
}

void Places::reset() {
  std::lock_guard guard(lock_);
  std::remove((config_dir_ + "/books-folder.json").c_str());
}

}  // namespace tessary
