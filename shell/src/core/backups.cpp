/*
 * Makes dated backup copies of book files and thins them out. take_backup lists the per-book
 * folder with list_copies and skips an unlabelled autosave when the newest copy is too recent. It
 * then writes the new copy under a name from copy_stem, lists the folder again and hands the
 * indexes from copies_to_drop to the trash callback. list_copies reads each copy's time back from
 * its name through copy_time_of and parse_local_time, and falls back to the file's modification
 * time. list_backups_folder runs list_copies on every per-book folder of one backups folder.
 */
#include "backups.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>

#include "names.hpp"
#include "paths.hpp"
#include "safe_write.hpp"

namespace fs = std::filesystem;

namespace tessary {

namespace {

// Counted in code points, not bytes: clean_label stops as soon as the cleaned label holds this
// many, including the single spaces it inserts.
constexpr size_t max_label_chars = 60;
// copy_stem shortens the label until the whole name, ".tessary" included, fits in this many bytes.
constexpr size_t max_name_bytes = 255;
constexpr int64_t day_seconds = 86400;
// A fixed 30 days; from this age on, bucket_of groups copies by ISO week instead of by day.
constexpr int64_t month_seconds = 30 * day_seconds;
// "2026-12-11 14.05"
constexpr size_t time_text_chars = 16;

// ASCII space, tab through carriage return, and a set of Unicode space separators; clean_label
// folds any run of these into one space.
bool is_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// C0 and C1 control characters, DEL, and the nine characters in `bad` are refused in labels.
bool unfit_for_names(char32_t c) {
  static const std::u32string bad = U"/\\:*?\"<>|";
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || bad.find(c) != std::u32string::npos;
}

// Cuts from the last dot, so "a.b.tessary" gives "a.b"; a name without a dot, or whose only dot is
// the first character, comes back whole.
std::string stem_of(const std::string& file_name) {
  auto dot = file_name.rfind('.');
  return dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

// False when the time can't be turned into local fields; callers then use a fixed stamp, a "?"
// bucket or the file's own time.
bool local_tm(int64_t when, std::tm& out) {
  std::time_t t = static_cast<std::time_t>(when);
  return localtime_r(&t, &out) != nullptr;
}

// The instant of a local "YYYY-MM-DD HH.MM"; nothing when it isn't one.
std::optional<int64_t> parse_local_time(const std::string& text, int64_t mtime) {
  // Exactly 16 characters, matching the layout copy_stem writes.
  if (text.size() != time_text_chars) return std::nullopt;
  // 'd' stands for any ASCII digit; every other pattern character must match literally.
  static const char pattern[] = "dddd-dd-dd dd.dd";
  for (size_t i = 0; i < time_text_chars; ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return std::nullopt;
  }
  // The pattern check has already made every field all digits, so std::stoi has only digits to
  // read here.
  auto num = [&](size_t at, size_t len) { return std::stoi(text.substr(at, len)); };
  std::tm want{};
  want.tm_year = num(0, 4) - 1900;
  want.tm_mon = num(5, 2) - 1;
  want.tm_mday = num(8, 2);
  want.tm_hour = num(11, 2);
  want.tm_min = num(14, 2);
  // Only rough ranges here; mktime normalises out-of-range values such as a 31st in a shorter
  // month, and the field comparison below drops readings it had to move.
  if (want.tm_mon > 11 || want.tm_mday < 1 || want.tm_mday > 31 || want.tm_hour > 23 || want.tm_min > 59) {
    return std::nullopt;
  }
  // Both readings (standard and summer time); one that the clock really
  // showed keeps its fields after mktime. Two such readings happen only in
  // the hour a clock falls back: the one nearer the file's own time wins.
  std::optional<int64_t> best;
  for (int dst : {0, 1}) {
    std::tm tm = want;
    tm.tm_isdst = dst;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) continue;
    // mktime rewrites tm; if the hour, minute or day changed, that reading never showed on the
    // clock with this DST flag.
    if (tm.tm_hour != want.tm_hour || tm.tm_min != want.tm_min || tm.tm_mday != want.tm_mday) continue;
    int64_t v = static_cast<int64_t>(t);
    // The comparison is strict, so on a tie the standard-time reading (tried first) stays.
    if (!best || std::llabs(v - mtime) < std::llabs(*best - mtime)) best = v;
  }
  if (!best) {
    // A time the clock skipped (spring forward): whatever mktime makes of it.
    std::tm tm = want;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t != static_cast<std::time_t>(-1)) best = static_cast<int64_t>(t);
  }
  return best;
}

// Thinning key: "D" plus the local date for copies younger than 30 days, "W" plus ISO year and
// week for older ones; every copy whose local time can't be read shares the bucket "?".
std::string bucket_of(int64_t time, int64_t age) {
  std::tm tm{};
  if (!local_tm(time, tm)) return "?";
  char out[32];
  std::strftime(out, sizeof out, age >= month_seconds ? "W%G-%V" : "D%Y-%m-%d", &tm);
  return out;
}

}  // namespace

// Each run of unfit or space characters becomes one space, and only between kept characters: the
// flag is set only once `out` holds something. For example "  a/:b" becomes "a b".
std::string clean_label(const std::string& decoded) {
  std::u32string out;
  bool space = false;
  for (char32_t c : utf8_decode(decoded)) {
    if (unfit_for_names(c) || is_space(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(U' ');
    space = false;
    out.push_back(c);
    if (out.size() >= max_label_chars) break;
  }
  while (!out.empty() && out.back() == U' ') out.pop_back();
  return utf8_encode(out);
}

// Leading and trailing spaces are dropped first. " 12.75 " reads as 12, giving 12 << 20 = 12582912
// bytes; "0" gives 0, meaning no limit; "", "-5" or "1e3" give the default of 50 MB.
uint64_t limit_bytes_of(const std::optional<std::string>& header) {
  const uint64_t fallback = default_limit_megabytes << 20;
  if (!header) return fallback;
  std::string text = *header;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  // Whole megabytes only; a fraction is dropped as the page does.
  if (auto dot = text.find('.'); dot != std::string::npos) {
    // "12." is accepted as 12, because nothing follows the dot; ".5" is cut to "" and then falls
    // back below.
    if (text.find_first_not_of("0123456789", dot + 1) != std::string::npos) return fallback;
    text.resize(dot);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
  uint64_t mb = 0;
  for (char c : text) {
    mb = mb * 10 + static_cast<uint64_t>(c - '0');
    // The check runs after each digit, so a very long number stops here before mb can overflow,
    // and returns the clamped limit.
    if (mb > max_limit_megabytes) return max_limit_megabytes << 20;
  }
  return mb << 20;
}

std::string per_book_folder_of(const std::string& book_path) {
  return parent_of(book_path) + "/" + backups_folder_name + "/" + stem_of(file_name_of(book_path));
}

// When local time can't be read, the stamp stays at the epoch text. Otherwise the label is cut one
// code point at a time from its end, trailing spaces with it, until the name fits; a label cut to
// nothing gives the plain dated name.
std::string copy_stem(const std::string& book_stem, int64_t when, const std::string& label) {
  std::tm tm{};
  char stamp[32] = "1970-01-01 00.00";
  if (local_tm(when, tm)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M", &tm);
  std::string base = book_stem + " " + stamp;
  if (label.empty()) return base;
  // The whole file name (with ".tessary") must fit the file system's limit.
  std::u32string chars = utf8_decode(label);
  for (;;) {
    std::string named = base + star_mark + utf8_encode(chars);
    // 8 is the byte length of ".tessary".
    if (named.size() + 8 <= max_name_bytes || chars.empty()) return chars.empty() ? base : named;
    chars.pop_back();
    while (!chars.empty() && chars.back() == U' ') chars.pop_back();
  }
}

// A name that starts with "<stem> ", then 16 characters, then nothing or the star mark, is read as
// copy_stem wrote it. Anything else is treated as renamed by hand. When no time can be read in
// either layout, the file's modification time is used.
int64_t copy_time_of(const std::string& book_stem, const std::string& name, int64_t mtime, bool* named) {
  // The part after "<book name> " is read, so a book whose own name holds
  // the star mark does not make every copy a named one.
  std::string rest;
  const std::string prefix = book_stem + " ";
  // An empty stem is skipped, since its prefix would be a lone space.
  if (!book_stem.empty() && name.rfind(prefix, 0) == 0 && name.size() >= prefix.size() + time_text_chars) {
    rest = name.substr(prefix.size());
    const std::string after = rest.substr(time_text_chars);
    bool is_named = after.rfind(star_mark, 0) == 0;
    if (after.empty() || is_named) {
      if (named) *named = is_named;
      if (auto t = parse_local_time(rest.substr(0, time_text_chars), mtime)) return *t;
      // An unreadable time here still ends the search, so the hand-renamed reading below is never
      // tried for a name in the usual layout.
      return mtime;
    }
  }
  // A copy renamed by hand: the time is the 16 characters before the star.
  auto star = name.find(star_mark);
  // In the hand-renamed reading, the first star mark anywhere in the name makes the copy a named
  // one.
  if (named) *named = star != std::string::npos;
  std::string before = star == std::string::npos ? name : name.substr(0, star);
  if (before.size() >= time_text_chars) {
    if (auto t = parse_local_time(before.substr(before.size() - time_text_chars), mtime)) return *t;
  }
  return mtime;
}

std::vector<BackupCopy> list_copies(const std::string& per_book_folder) {
  std::vector<BackupCopy> copies;
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that can't be opened, or a read error, ends the walk; a missing folder gives an empty
  // list.
  for (fs::directory_iterator it(per_book_folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // Directory order differs between file systems: names in order first, so
  // the cap and equal times come out the same everywhere.
  std::sort(names.begin(), names.end());
  // The folder's own name is the book stem, as per_book_folder_of builds it.
  const std::string book_stem = file_name_of(per_book_folder);
  for (const std::string& file : names) {
    if (copies.size() >= max_listed_copies) break;
    if (file.empty() || file[0] == '.' || !is_book_file(file)) continue;
    const std::string path = per_book_folder + "/" + file;
    struct stat st {};
    // lstat, so symbolic links are left out along with folders and special files.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    BackupCopy c;
    c.path = path;
    c.name = stem_of(file);
    c.size = static_cast<uint64_t>(st.st_size);
    c.time = copy_time_of(book_stem, c.name, static_cast<int64_t>(st.st_mtime), &c.named);
    copies.push_back(std::move(c));
  }
  // Stable, so copies with equal times stay in name order after the sort above.
  std::stable_sort(copies.begin(), copies.end(), [](const BackupCopy& a, const BackupCopy& b) { return a.time > b.time; });
  return copies;
}

// Expects copies newest first. The first pass thins by bucket: the five newest copies, named
// copies and copies under a day old are exempt, and of the rest only the newest in each bucket
// stays. The second pass enforces the size limit on what is left.
std::vector<size_t> copies_to_drop(const std::vector<BackupCopy>& copies, int64_t now, uint64_t limit_bytes) {
  std::vector<bool> kept(copies.size(), true);
  std::map<std::string, bool> claimed;
  for (size_t i = 0; i < copies.size(); ++i) {
    const BackupCopy& c = copies[i];
    const int64_t age = now - c.time;
    if (i < always_kept || c.named || age < day_seconds) continue;
    // The first copy seen in a bucket claims it; since the list is newest first, the later, older
    // ones in that bucket are dropped.
    if (!claimed.emplace(bucket_of(c.time, age), true).second) kept[i] = false;
  }
  if (limit_bytes != 0) {
    uint64_t total = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
      if (kept[i]) total += copies[i].size;
    }
    // Walks from the oldest copy down to index 5, dropping unnamed kept copies until the total
    // fits. Exempt copies still count, so eight recent 3 MB copies under a 10 MB limit lose
    // indexes 7, 6 and 5 and end at 15 MB, still above it.
    for (size_t i = copies.size(); i-- > always_kept && total > limit_bytes;) {
      if (!kept[i] || copies[i].named) continue;
      kept[i] = false;
      total -= copies[i].size;
    }
  }
  std::vector<size_t> dropped;
  for (size_t i = 0; i < copies.size(); ++i) {
    if (!kept[i]) dropped.push_back(i);
  }
  return dropped;
}

// Steps run in a fixed order: folder check, autosave gap, folder creation, write, relist, prune.
std::variant<BackupTaken, std::string> take_backup(const std::string& book_path, std::string_view bytes,
                                                   const std::string& reason, const std::string& label,
                                                   uint64_t limit_bytes, int64_t now, const TrashFn& trash) {
  fs::path book(book_path);
  // A path whose parent is itself, such as the root, has no folder to hold a backups folder.
  if (!book.has_parent_path() || book.parent_path() == book) return std::string("The book has no folder");
  const std::string folder = per_book_folder_of(book_path);
  std::vector<BackupCopy> before = list_copies(folder);
  // Only an unlabelled autosave can be skipped. A negative age, from a clock set back or a copy
  // dated ahead, does not skip; a skip returns a BackupTaken with no path.
  if (reason == "auto" && clean_label(label).empty() && !before.empty()) {
    const int64_t age = now - before.front().time;
    if (age >= 0 && age < autosave_gap_seconds) return BackupTaken{};
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  // is_directory also catches a path that exists but is not a folder; that case gets the ENOTDIR
  // text when create_directories reports no error.
  if (ec || !is_directory(folder)) {
    return "Couldn\u2019t make the backups folder: " + (ec ? ec.message() : system_error_text(ENOTDIR));
  }
  // The same name within the same minute and label: the copy replaces the earlier one.
  const std::string copy =
      folder + "/" + copy_stem(stem_of(book.filename().string()), now, clean_label(label)) + ".tessary";
  // A failed write returns the user's message before any pruning, so nothing is trashed.
  auto written = safe_write(copy, bytes);
  if (auto* err = std::get_if<WriteError>(&written)) return "Couldn\u2019t make a backup copy: " + err->message;

  BackupTaken taken;
  taken.path = copy;
  // Listed again so the new copy takes part in pruning; it normally sits among the five newest,
  // and the path check below also keeps it.
  std::vector<BackupCopy> after = list_copies(folder);
  for (size_t i : copies_to_drop(after, now, limit_bytes)) {
    // A copy that can't go to the Trash stays where it is.
    if (trash && after[i].path != copy && trash(after[i].path).empty()) ++taken.trashed;
  }
  return taken;
}

// Entries are sorted, capped, and limited to real folders (lstat) with names that don't start with
// a dot. Each one's book is the file named after the folder with ".tessary", in the folder that
// holds the backups folder.
std::vector<BookBackups> list_backups_folder(const std::string& backups_folder) {
  std::vector<BookBackups> out;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(backups_folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  const std::string holder = parent_of(backups_folder);
  for (const std::string& name : names) {
    if (out.size() >= max_listed_folders) break;
    const std::string folder = backups_folder + "/" + name;
    struct stat st {};
    if (name.empty() || name[0] == '.' || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    BookBackups b;
    b.folder = folder;
    b.book = holder + "/" + name + ".tessary";
    b.book_found = is_regular_file(b.book);
    b.copies = list_copies(folder);
    // The size is the sum over the listed copies only, so it can fall short when max_listed_copies
    // is reached.
    for (const BackupCopy& c : b.copies) b.size += c.size;
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace tessary
