// The listing of a folder the user picked: manuscripts, books and projects
// that the page can offer to import.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessary {

struct ListedFile {
  std::string path;  // absolute
  std::string rel;   // relative to the picked folder, "/" between parts
  uint64_t size = 0;
};

struct FolderListing {
  std::string name;
  std::vector<ListedFile> files;
  uint64_t other = 0;
};

inline constexpr size_t listing_max_items = 2000;
inline constexpr int listing_max_depth = 6;

FolderListing list_folder(const std::string& folder);

}  // namespace tessary
