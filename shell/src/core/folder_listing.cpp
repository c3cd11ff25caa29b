/*
 * Lists the importable items in a picked folder. Walker descends through subfolders up to
 * listing_max_depth, adds files with a listed extension, and counts everything else in other.
 * .scriv and .vellum folders are listed as one item, sized by the sum of their files. Links are
 * never followed, and an error ends the walk of that folder quietly; list_folder then sorts the
 * items by relative path.
 */
#include "folder_listing.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "paths.hpp"

namespace fs = std::filesystem;

namespace tessary {

namespace {

const std::set<std::string> listed_extensions{"vellum", "scriv", "tessary", "epub", "docx", "odt", "rtf",
                                              "md",     "markdown", "txt", "text", "html", "htm", "xhtml"};

bool left_out(const std::string& name) {
  // Names starting with "." or "~$", "__MACOSX" and the backups folder are skipped without being
  // counted in other.
  return name.empty() || name[0] == '.' || name.rfind("~$", 0) == 0 || name == "__MACOSX" || name == "Tessary Backups";
}

uint64_t total_size(const fs::path& folder) {
  uint64_t total = 0;
  std::error_code ec;
  // Links are skipped, so a project's size never includes what they point to; the first error ends
  // the loop and the partial sum is returned.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

struct Walker {
  fs::path root;
  FolderListing out;

  void add(const fs::path& path, uint64_t size) {
    // Past 2000 items, files still raise other, so the page can tell how much was left out.
    if (out.files.size() >= listing_max_items) {
      ++out.other;
      return;
    }
    out.files.push_back({path.string(), fs::relative(path, root).generic_string(), size});
  }

  // `level`: how far `folder` lies below the picked one (0 for itself).
  void walk(const fs::path& folder, int level) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& path = it->path();
      const std::string name = path.filename().string();
      if (left_out(name)) continue;
      if (it->is_symlink(ec)) {
        ++out.other;
        continue;
      }
      const std::string ext = extension_of(path.string());
      if (it->is_directory(ec)) {
        // A child folder of a folder at level 6 would be level 7, above listing_max_depth, so it
        // counts as one other item and is not entered.
        if (ext == "scriv" || ext == "vellum") add(path, total_size(path));
        else if (level + 1 <= listing_max_depth) walk(path, level + 1);
        else ++out.other;
      } else if (it->is_regular_file(ec) && listed_extensions.count(ext)) {
        add(path, it->file_size(ec));
      } else {
        ++out.other;
      }
    }
  }
};

}  // namespace

FolderListing list_folder(const std::string& folder) {
  Walker w{fs::path(folder), {}};
  w.out.name = fs::path(folder).filename().string();
  w.walk(w.root, 0);
  // Sorting happens after the walk, so the 2000-item cut follows walk order, not name order.
  std::sort(w.out.files.begin(), w.out.files.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.rel < b.rel; });
  return w.out;
}

}  // namespace tessary
