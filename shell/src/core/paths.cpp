/*
 * Path helpers for the file commands. `normalise_path` accepts only absolute paths without NUL
 * bytes and tidies them by string rules alone, without touching the disk. `resolve_links` then
 * asks the filesystem and falls back to the lexical path when it can't. The name, extension, book
 * and backup tests are pure string work on `std::filesystem::path`, and the two type tests report
 * any error as false.
 */
#include "paths.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tessary {

std::optional<std::string> normalise_path(std::string_view raw) {
  if (raw.empty() || raw.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path p{std::string(raw)};
  if (!p.is_absolute()) return std::nullopt;
  // `lexically_normal` keeps a trailing slash ("/a/./b/" gives "/a/b/"), so the loop strips it.
  // `size() > 1` spares the root "/".
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string resolve_links(const std::string& normalised) {
  std::error_code ec;
  // `weakly_canonical` resolves the part of the path that exists and appends the rest lexically.
  // On any error the input comes back unchanged.
  fs::path resolved = fs::weakly_canonical(fs::path(normalised), ec);
  if (ec) return normalised;
  std::string out = resolved.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string parent_of(const std::string& path) {
  return fs::path(path).parent_path().string();
}

std::string file_name_of(const std::string& path) {
  return fs::path(path).filename().string();
}

std::string extension_of(const std::string& path) {
  std::string name = file_name_of(path);
  auto dot = name.rfind('.');
  // A dot at position 0 is a hidden name such as ".tessary", which counts as having no extension.
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext;
}

bool is_book_file(const std::string& path) { return extension_of(path) == "tessary"; }

bool is_backup_copy(const std::string& path) {
  if (!is_book_file(path)) return false;
  // "/x/Tessary Backups/Book/a.tessary" has the grandparent "/x/Tessary Backups", so it matches.
  fs::path grandparent = fs::path(path).parent_path().parent_path();
  return grandparent.filename() == "Tessary Backups";
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace tessary
