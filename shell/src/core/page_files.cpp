/*
 * Maps a request path to a file under the page's root folder, or to nothing. It refuses NUL bytes,
 * backslashes and any ".." part, resolves both the root and the file with canonical so links are
 * followed, and accepts only a regular file whose real path lies inside the real root.
 */
#include "page_files.hpp"

#include <filesystem>
#include <system_error>

#include "config.hpp"

namespace fs = std::filesystem;

namespace tessary {

std::optional<std::string> page_file(const std::string& root, const std::string& rel) {
  // An empty path or "/" serves config::page_entry.
  std::string path = rel.empty() || rel == "/" ? std::string("/") + config::page_entry : rel;
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return std::nullopt;
  for (const auto& part : fs::path(path)) {
    if (part == "..") return std::nullopt;
  }
  std::error_code ec;
  fs::path real_root = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  // relative_path drops the leading "/", so joining keeps the root instead of replacing it.
  fs::path file = fs::canonical(fs::path(root) / fs::path(path).relative_path(), ec);
  if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
  // The trailing "/" in the prefix stops a sibling such as /root-other from passing for /root.
  if (file.string().rfind(real_root.string() + "/", 0) != 0) return std::nullopt;
  return file.string();
}

}  // namespace tessary
