#include "places.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

#include "paths.hpp"

namespace tessary {

Places::Places(std::string config_dir, const std::string& documents, const std::string& home)
    : config_dir_(std::move(config_dir)) {
  std::string base = documents.empty() || !is_directory(documents) ? home : documents;
  default_folder_ = normalise_path(base + "/Tessary Books").value_or(base + "/Tessary Books");
}

std::optional<std::string> Places::chosen_folder() const {
  std::lock_guard guard(lock_);
  std::ifstream in(config_dir_ + "/books-folder.json");
  if (!in) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(in, nullptr, false);
  if (!value.is_string()) return std::nullopt;
  return normalise_path(value.get<std::string>());
}

std::string Places::current_folder() const {
  auto chosen = chosen_folder();
  if (chosen && is_directory(*chosen)) return *chosen;
  return default_folder_;
}

}  // namespace tessary
