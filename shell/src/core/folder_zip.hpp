// Reads a folder (a project such as ".scriv") as one stored ZIP archive, so
// the page can open it with the same reader it uses for packages.
#pragma once

#include <string>
#include <variant>

namespace tessary {

inline constexpr const char* too_big_message =
    "This package is too big to open (more than 65,535 files or 4 GB).";

struct ZipError {
  std::string message;
};

// Every file below `folder` (links left out), sorted by path, stored without
// compression with UTF-8 names relative to the folder.
std::variant<std::string, ZipError> zip_folder(const std::string& folder, size_t max_files = 65535);

}  // namespace tessary
