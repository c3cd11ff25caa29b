// Dated backup copies of book files, kept in "Tessary Backups/<book>/" beside
// the book, and the thinning of old copies: every copy from the last day,
// then one a day, then one an ISO week, within a size limit per book.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessary {

inline constexpr const char* backups_folder_name = "Tessary Backups";
// Between the time and the label of a named copy: space, U+2605, space.
inline constexpr const char* star_mark = " \xE2\x98\x85 ";
// An autosave takes no copy while the newest one is younger than this.
inline constexpr int64_t autosave_gap_seconds = 900;
// Copies 0..4 (the newest) are never pruned.
inline constexpr size_t always_kept = 5;
inline constexpr uint64_t default_limit_megabytes = 50;
// Far above any real limit, and small enough that megabytes × 2^20 stays
// well inside 64 bits.
inline constexpr uint64_t max_limit_megabytes = uint64_t{1} << 24;
// Listings never walk without end.
inline constexpr size_t max_listed_copies = 10000;
inline constexpr size_t max_listed_folders = 5000;

struct BackupCopy {
  std::string path;
  std::string name;  // file name without ".tessary"
  int64_t time = 0;  // seconds since 1970
  uint64_t size = 0;
  bool named = false;
};

struct BookBackups {
  std::string folder;  // the per-book folder
  std::string book;    // the book file it belongs to
  bool book_found = false;
  std::vector<BackupCopy> copies;  // newest first
  uint64_t size = 0;
};

// Moves one path to the Trash; an error text, empty on success.
using TrashFn = std::function<std::string(const std::string& path)>;

// x-label, already percent-decoded: characters that cannot be in a file name
// become spaces, white space runs collapse, ends trimmed, 60 characters kept.
std::string clean_label(const std::string& decoded);

// x-limit in megabytes → bytes (0: no limit). Missing or unreadable values
// take the default; values beyond max_limit_megabytes are clamped.
uint64_t limit_bytes_of(const std::optional<std::string>& header);

// "<folder of book>/Tessary Backups/<book name without extension>".
std::string per_book_folder_of(const std::string& book_path);

// "<stem> 2026-12-11 14.05[ ★ label]" (no extension), local time.
std::string copy_stem(const std::string& book_stem, int64_t when, const std::string& label);

// Reads the time and the "named" flag of a copy called `name` in the folder
// of the book called `book_stem`. The time in the name is local; in the hour
// a clock falls back it can mean two instants, and the one nearer the file's
// own time `mtime` is taken. Without a readable time in the name, `mtime`.
int64_t copy_time_of(const std::string& book_stem, const std::string& name, int64_t mtime, bool* named);

// The copies in a per-book folder, newest first (equal times keep the order
// of their names).
std::vector<BackupCopy> list_copies(const std::string& per_book_folder);

// Which copies (indexes into `newest_first`) pruning drops at `now`, with a
// limit in bytes (0: none).
std::vector<size_t> copies_to_drop(const std::vector<BackupCopy>& newest_first, int64_t now, uint64_t limit_bytes);

struct BackupTaken {
  std::optional<std::string> path;  // the new copy, or nothing when none was due
  int trashed = 0;
};

// Takes a copy of the book just written (`bytes` are what it now holds) for
// `reason` "save", "close" or "auto", then prunes. The error is the user's
// message.
std::variant<BackupTaken, std::string> take_backup(const std::string& book_path, std::string_view bytes,
                                                   const std::string& reason, const std::string& label,
                                                   uint64_t limit_bytes, int64_t now, const TrashFn& trash);

// Every per-book folder of one "Tessary Backups" folder, in name order.
std::vector<BookBackups> list_backups_folder(const std::string& backups_folder);

}  // namespace tessary
