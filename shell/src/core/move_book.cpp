/*
 * Moves a book file and its backups folder into the books folder by copying, not renaming. It
 * picks a free target name, writes the copy with safe_write, reads it back and compares the bytes,
 * copies the backups tree and compares the two file lists. Only after all of that succeeds are the
 * originals sent to the Trash through the hooks. Each failure before the Trash step runs undo,
 * which removes the target and its backups folder and leaves the source alone. The helpers read
 * whole files, list trees with sizes, and copy trees without following links.
 */
#include "move_book.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "names.hpp"
#include "paths.hpp"
#include "safe_write.hpp"

namespace fs = std::filesystem;

namespace tessary {

namespace {

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() after the read means an I/O error partway through, so a partial file is never returned
  // as whole.
  if (in.bad()) return std::nullopt;
  return data;
}

bool exists_at(const std::string& path) {
  std::error_code ec;
  // symlink_status makes a dangling link count as taken.
  return fs::exists(fs::symlink_status(path, ec));
}

std::string stem_of_file(const std::string& path) {
  std::string name = file_name_of(path);
  auto dot = name.rfind('.');
  // "a.b.tessary" gives "a.b", while a name like ".tessary", whose only dot is first, is kept
  // whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Every regular file under `folder`, by relative path, with its size.
using Listing = std::vector<std::pair<std::string, uintmax_t>>;

Listing listing_of(const std::string& folder) {
  Listing out;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (it->is_symlink(e) || !it->is_regular_file(e)) continue;
    // Sorting the pairs lets two listings be compared with != regardless of walk order.
    out.emplace_back(fs::relative(it->path(), folder, e).string(), it->file_size(e));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Copies the regular files and folders under `from` to `to` (which must not
// exist yet); links are left out. An error message, empty on success.
std::string copy_tree(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return "Couldn\u2019t make " + to + ": " + ec.message();
  std::vector<fs::path> entries;
  fs::recursive_directory_iterator it(from, fs::directory_options::none, ec);
  // All entries are gathered and sorted first, so a folder's path comes before the paths inside
  // it.
  for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return "Couldn\u2019t read " + from + ": " + ec.message();
  std::sort(entries.begin(), entries.end());
  for (const fs::path& p : entries) {
    std::error_code e;
    const fs::path target = fs::path(to) / fs::relative(p, from, e);
    auto status = fs::symlink_status(p, e);
    if (fs::is_directory(status)) {
      fs::create_directories(target, e);
      if (e) return "Couldn\u2019t make " + target.string() + ": " + e.message();
    } else if (fs::is_regular_file(status)) {
      // copy_options::none fails if the target already exists, so nothing is overwritten.
      fs::copy_file(p, target, fs::copy_options::none, e);
      if (e) return "Couldn\u2019t copy " + p.string() + ": " + e.message();
    }
  }
  return {};
}

void remove_quietly(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

}  // namespace

std::variant<std::string, MoveError> move_book(const std::string& path, const std::string& books_folder,
                                               const MoveHooks& hooks) {
  if (!is_book_file(path) || !is_regular_file(path)) return MoveError{"Not a Tessary book: " + path};
  // A book already in the books folder is returned as it is, with nothing copied or trashed.
  if (parent_of(path) == books_folder) return path;

  std::error_code ec;
  fs::create_directories(books_folder, ec);
  if (ec || !is_directory(books_folder)) {
    return MoveError{"Couldn\u2019t make " + books_folder + ": " + (ec ? ec.message() : system_error_text(ENOTDIR))};
  }
  const std::string backups_here = books_folder + "/" + backups_folder_name + "/";
  // A name is free only when neither the book nor a backups folder of that stem exists, so a new
  // book never inherits old backups; with "Novel.tessary" taken the result is "Novel 2.tessary".
  const std::string target = first_free_name(books_folder, stem_of_file(path), "tessary", [&](const std::string& c) {
    return exists_at(c) || exists_at(backups_here + stem_of_file(c));
  });
  const std::string target_backups = per_book_folder_of(target);

  auto source = read_whole(path);
  if (!source) return MoveError{"Couldn\u2019t read " + path + ": " + system_error_text(errno ? errno : EIO)};
  auto written = safe_write(target, *source);
  if (auto* err = std::get_if<WriteError>(&written)) return MoveError{err->message};

  auto undo = [&] {
    remove_quietly(target);
    remove_quietly(target_backups);
  };
  auto back = hooks.read_back ? hooks.read_back(target) : read_whole(target);
  // An unreadable read-back or any byte difference counts as a failed copy.
  if (!back || *back != *source) {
    undo();
    return MoveError{"The copy of " + path + " didn\u2019t match, so the book was left where it is"};
  }

  const std::string old_backups = per_book_folder_of(path);
  const bool has_backups = is_directory(old_backups);
  if (has_backups) {
    std::string err = copy_tree(old_backups, target_backups);
    if (!err.empty()) {
      undo();
      return MoveError{err};
    }
    // Relative paths and sizes are compared, not the file contents.
    if (listing_of(old_backups) != listing_of(target_backups)) {
      undo();
      return MoveError{"The backup copies of " + path + " didn\u2019t copy whole, so the book was left where it is"};
    }
  }

  // Without a trash hook the move stops here, with the copy left in the books folder and the
  // original in place.
  std::string trashed = hooks.trash ? hooks.trash(path) : std::string("there is no Trash here");
  if (!trashed.empty()) {
    return MoveError{"The book was copied to " + target + ", but the old file couldn\u2019t be moved to the Trash: " +
                     trashed};
  }
  // The result of trashing the old backups is ignored; the book itself has already moved.
  if (has_backups && hooks.trash) hooks.trash(old_backups);
  return target;
}

}  // namespace tessary
