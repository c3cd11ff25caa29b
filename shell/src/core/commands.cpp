/*
 * Answers the page's calls. Commands::run picks a handler by name, and every failure comes back as
 * a 400 text reply. Helpers throw Refusal carrying the user's message, so a failed check deep in
 * an argument reader ends the whole call; JSON errors are turned into a message as well. Paths
 * from the page are normalised and checked against files_ before any file is touched. Writes go
 * through safe_write, an optional stamp check and take_backup. Dialogs, windows and links go to
 * host_, the books folder to places_, and store and update work to hooks that refuse when absent.
 */
#include "commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "backups.hpp"
#include "config.hpp"
#include "fetch.hpp"
#include "folder_listing.hpp"
#include "folder_zip.hpp"
#include "links.hpp"
#include "move_book.hpp"
#include "names.hpp"
#include "paths.hpp"
#include "safe_write.hpp"
#include "stamp.hpp"
#include "update.hpp"
#include "update_install.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace tessary {

namespace {

// A refusal the page shows as it stands.
struct Refusal {
  // Sent to the page unchanged as the body of the error reply.
  std::string message;
};

// A name in this set gets not_yet_message instead of the unknown-command text.
const std::set<std::string> later_commands{};

// An args value that is not an object and a missing key both give the same refusal, naming the
// key.
const json& arg(const Call& call, const char* key) {
  if (!call.args.is_object() || !call.args.contains(key)) {
    throw Refusal{"Couldn\u2019t run " + call.name + ": the argument \u201c" + key + "\u201d is missing."};
  }
  return call.args.at(key);
}

// Never returns, so a caller can write a bare check without an else branch.
[[noreturn]] void wrong_type(const Call& call, const char* key, const char* kind) {
  throw Refusal{"Couldn\u2019t run " + call.name + ": the argument \u201c" + key + "\u201d must be " + kind + "."};
}

std::string string_arg(const Call& call, const char* key) {
  const json& v = arg(call, key);
  if (!v.is_string()) wrong_type(call, key, "text");
  return v.get<std::string>();
}

// The key must still be present: only an explicit null gives nothing.
std::optional<std::string> optional_string_arg(const Call& call, const char* key) {
  const json& v = arg(call, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) wrong_type(call, key, "text or null");
  return v.get<std::string>();
}

// Integers are accepted and read as doubles; NaN and infinities are refused with the same message
// as a wrong type.
double number_arg(const Call& call, const char* key) {
  const json& v = arg(call, key);
  if (!v.is_number()) wrong_type(call, key, "a number");
  double d = v.get<double>();
  if (!std::isfinite(d)) wrong_type(call, key, "a number");
  return d;
}

std::string full_path(const std::string& raw) {
  auto p = normalise_path(raw);
  if (!p) throw Refusal{not_full_path_message};
  return *p;
}

std::string path_arg(const Call& call, const char* key) { return full_path(string_arg(call, key)); }

void need_read(Files& files, const std::string& path) {
  if (!files.may_read(path)) throw Refusal{out_of_scope_prefix + path};
}

// Rounds up to whole megabytes: 1 byte and exactly 1048576 bytes both give "1 MB", 1048577 gives
// "2 MB".
std::string megabytes(unsigned long long bytes) {
  return std::to_string((bytes + (1ull << 20) - 1) >> 20) + " MB";
}

// Reads a regular file of at most `limit` bytes. Anything else (a folder is
// handled before, a FIFO, a device, a socket) fails at once instead of
// blocking or reading without end.
std::string read_file(const std::string& path, unsigned long long limit) {
  // O_NONBLOCK keeps a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal from becoming
  // the controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Refusal{"Couldn\u2019t open " + path + ": " + system_error_text(errno)};
  // Closes the descriptor on every path out, including each throw below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw Refusal{"Couldn\u2019t open " + path + ": " + system_error_text(errno)};
  if (!S_ISREG(st.st_mode)) throw Refusal{"Couldn\u2019t open " + path + ": it isn\u2019t a file."};
  const auto size = static_cast<unsigned long long>(st.st_size);
  // The stated size is checked before any allocation, so an oversized file costs nothing.
  if (size > limit) throw Refusal{"Couldn\u2019t open " + path + ": it is larger than " + megabytes(limit) + "."};
  // One allocation of the file's size, then reads until the end.
  std::string data(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Refusal{"Couldn\u2019t open " + path + ": " + system_error_text(errno)};
    }
    // A file that shrank after fstat ends early and is cut to what was read; growth beyond the
    // fstat size is not read.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  return data;
}

// The total size of the regular files in a folder and its sub-folders
// (links left out, as the folder's ZIP leaves them out).
unsigned long long folder_size(const std::string& folder) {
  unsigned long long total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  for (auto end = fs::recursive_directory_iterator(); !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& de = *it;
    if (de.is_symlink(ec)) {
      if (de.is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (de.is_regular_file(ec)) total += de.file_size(ec);
  }
  return total;
}

// "{size}:{nanoseconds}", both plain decimal integers.
bool is_stamp_text(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || colon > 20 || text.size() - colon - 1 > 20) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != colon && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// Broken percent-encoding gives nothing, the same as a missing header.
std::optional<std::string> header(const Call& call, const std::string& name) {
  auto it = call.headers.find(name);
  if (it == call.headers.end()) return std::nullopt;
  return percent_decode(it->second);
}

// A folder to start a dialog in, checked here on a command thread: a stat
// on a dead mount must never block the main thread.
std::string existing_folder(const std::string& folder) { return is_directory(folder) ? folder : std::string(); }

// Where an open or folder dialog starts: the folder, else its nearest
// existing parent. A dialog told to start in a folder that is not there
// opens on "Recent", where no folder can be chosen.
std::string nearest_folder(const std::string& folder) {
  for (fs::path p(folder); !p.empty(); p = p.parent_path()) {
    if (is_directory(p.string())) return p.string();
    if (p == p.parent_path()) break;
  }
  return {};
}

// Checks the raw text one segment at a time: "a/../b" and ".." are true, "a/..b" and "..." are
// false. The `<=` also checks the empty segment after a trailing slash.
bool has_dot_dot(const std::string& raw) {
  size_t start = 0;
  while (start <= raw.size()) {
    size_t end = raw.find('/', start);
    if (end == std::string::npos) end = raw.size();
    if (raw.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// A backup copy (a book file whose grandparent is "Tessary Backups") or a
// per-book folder (a folder whose parent is); what exists must be of that kind.
bool removable_backup(const std::string& path) {
  const bool copy = is_backup_copy(path);
  const bool folder = file_name_of(parent_of(path)) == backups_folder_name;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return copy || folder;
  return (copy && S_ISREG(st.st_mode)) || (folder && S_ISDIR(st.st_mode));
}

json copy_json(const BackupCopy& c) {
  return {{"path", c.path}, {"name", c.name}, {"time", c.time}, {"size", c.size}, {"named", c.named}};
}

// JSON null when file_stamp gives nothing.
json stamp_json(const std::string& path) {
  auto stamp = file_stamp(path);
  return stamp ? json(*stamp) : json(nullptr);
}

}  // namespace

Reply Reply::json(const nlohmann::json& value) { return Reply{200, "application/json", value.dump()}; }
Reply Reply::bytes(std::string data) { return Reply{200, "application/octet-stream", std::move(data)}; }
// Every refusal is sent with status 400 as plain UTF-8 text.
Reply Reply::error(const std::string& message) { return Reply{400, "text/plain; charset=utf-8", message}; }

// Keeps the page zoom within 0.5 to 2.0.
double clamp_zoom(double scale) { return scale < 0.5 ? 0.5 : scale > 2.0 ? 2.0 : scale; }

// Only %XX sequences are decoded, in either letter case; '+' is kept as it is. A '%' without two
// hex digits after it fails the whole text, so "%4" and "%zz" give nothing.
std::optional<std::string> percent_decode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // With "%41" (size 3) at i = 0, 2 >= 3 is false, so the two digits are there.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

Reply Commands::run(const Call& call) {
  try {
    const std::string& n = call.name;
    if (n == "fl_read") return read(call);
    if (n == "fl_write") return write(call);
    if (n == "fl_stamp") {
      std::string path = path_arg(call, "path");
      need_read(files_, path);
      return Reply::json(stamp_json(path));
    }
    if (n == "fl_exists") {
      std::string path = path_arg(call, "path");
      // Outside the scope the page must leave the file alone, so it hears "exists".
      if (!files_.may_read(path)) return Reply::json(true);
      std::error_code ec;
      // symlink_status, so a dangling link still counts as existing.
      auto status = fs::symlink_status(path, ec);
      return Reply::json(!ec && fs::exists(status));
    }
    if (n == "fl_new_path") return new_path(call);
    if (n == "fl_take_opened") return Reply::json(files_.take_opened());
    if (n == "fl_reveal") {
      std::string path = path_arg(call, "path");
      // Allowed for paths in the read scope and for any existing folder.
      if (!files_.may_read(path) && !is_directory(path)) throw Refusal{"Not a Tessary file"};
      std::string err = host_.reveal(path);
      if (!err.empty()) throw Refusal{err};
      return Reply::json(nullptr);
    }
    if (n == "fl_open_link") {
      std::string url = string_arg(call, "url");
      if (!is_acceptable_link(url, config::support_mailbox)) throw Refusal{not_a_link_message};
      std::string err = host_.open_uri(url);
      if (!err.empty()) throw Refusal{err};
      return Reply::json(nullptr);
    }
    if (n == "fl_pick_open") {
      // Every picked path that normalises is chosen in files_ and returned; others are dropped
      // without a word. Cancelling gives null.
      auto picked = host_.pick_open(nearest_folder(places_.current_folder()));
      if (!picked) return Reply::json(nullptr);
      json out = json::array();
      for (const std::string& raw : *picked) {
        if (auto p = normalise_path(raw)) {
          files_.choose(*p);
          out.push_back(*p);
        }
      }
      return Reply::json(out);
    }
    if (n == "fl_pick_save") return pick_save(call);
    if (n == "fl_pick_folder") return pick_folder(call);
    if (n == "fl_folder") return Reply::json(places_.current_folder());
    if (n == "fl_books_folder") {
      auto chosen = places_.chosen_folder();
      // "reachable" is false whenever no folder was chosen.
      return Reply::json({{"path", places_.current_folder()},
                          {"default", places_.default_folder()},
                          {"chosen", chosen ? json(*chosen) : json(nullptr)},
                          {"reachable", chosen && is_directory(*chosen)}});
    }
    if (n == "fl_set_zoom") {
      host_.set_zoom(call.caller, clamp_zoom(number_arg(call, "scale")));
      return Reply::json(nullptr);
    }
    if (n == "fl_window_title") {
      host_.set_title(call.caller, string_arg(call, "title"));
      return Reply::json(nullptr);
    }
    if (n == "fl_window_ready") {
      host_.show_window(call.caller);
      return Reply::json(nullptr);
    }
    if (n == "fl_window_labels") return Reply::json(host_.window_labels());
    if (n == "fl_focus_window") return Reply::json(host_.focus_window(string_arg(call, "label")));
    if (n == "fl_close_ready") {
      // The count of open windows lets close_ready decide, and host_ carries out the action it
      // returns.
      CloseAction action = windows_.close_ready(call.caller, host_.window_labels().size(), Clock::now());
      host_.carry_out(action, call.caller);
      return Reply::json(nullptr);
    }
    if (n == "fl_open_window") return open_window(call);
    if (n == "fl_set_menu") {
      // Checked like anywhere else, but no native menu bar is built here:
      // the page keeps its own.
      const json& menus = arg(call, "menus");
      // Menus may come as JSON text or as a value; text that doesn't parse throws a json
      // exception, which the catch below turns into an error reply. The reply is always false.
      json parsed = menus.is_string() ? json::parse(menus.get<std::string>()) : menus;
      if (!parsed.is_array()) wrong_type(call, "menus", "a list of menus");
      return Reply::json(false);
    }
    if (n == "fl_choose_books_folder") return choose_books_folder(call);
    if (n == "fl_move_book") return move_book(call);
    if (n == "fl_backups") return backups(call);
    if (n == "fl_trash") return trash(call);
    if (n == "fl_fetch_listing" || n == "fl_fetch_image") return fetch(call);
    // Every "fl_update_" name goes to update, which refuses names it doesn't know itself.
    if (n.rfind("fl_update_", 0) == 0) return update(call);
    if (later_commands.count(n)) throw Refusal{not_yet_message};
    throw Refusal{"Tessary has no command \u201c" + n + "\u201d."};
  } catch (const Refusal& r) {
    return Reply::error(r.message);
  } catch (const json::exception& e) {
    return Reply::error(std::string("Couldn\u2019t run ") + call.name + ": " + e.what());
  }
}

// A title that isn't text is ignored; focus is on unless "focus" is the boolean false.
Reply Commands::open_window(const Call& call) {
  std::string label = string_arg(call, "label");
  if (!is_book_window_label(label)) throw Refusal{"Not a book window"};
  std::string title;
  if (call.args.contains("title") && call.args.at("title").is_string()) title = call.args.at("title").get<std::string>();
  bool focus = !(call.args.contains("focus") && call.args.at("focus").is_boolean() && !call.args.at("focus").get<bool>());
  // The set-up is re-serialised here, so only JSON ever reaches the new page.
  json setup = json::object();
  if (call.args.contains("setup") && !call.args.at("setup").is_null()) {
    const json& given = call.args.at("setup");
    setup = given.is_string() ? json::parse(given.get<std::string>()) : given;
    if (!setup.is_object()) wrong_type(call, "setup", "an object");
  }
  host_.open_window(label, setup.dump(-1, ' ', true), title, focus);
  return Reply::json(nullptr);
}

// The read limit can only go down: a negative limit is refused and a fraction is cut off by the
// cast. A folder is sent as a ZIP, but only when its files add up to no more than the limit.
Reply Commands::read(const Call& call) {
  std::string path = path_arg(call, "path");
  need_read(files_, path);
  // The page may state a smaller limit; none is ever larger than the shell's own.
  unsigned long long limit = max_read_bytes;
  if (call.args.is_object() && call.args.contains("limit") && !call.args.at("limit").is_null()) {
    double stated = number_arg(call, "limit");
    if (stated < 0) wrong_type(call, "limit", "a number of bytes");
    if (stated < static_cast<double>(limit)) limit = static_cast<unsigned long long>(stated);
  }
  if (is_directory(path)) {
    // Sized before zipping, so an oversized folder is refused without building the archive.
    if (folder_size(path) > limit) {
      throw Refusal{"Couldn\u2019t open " + path + ": it is larger than " + megabytes(limit) + "."};
    }
    auto zipped = zip_folder(path);
    if (auto* err = std::get_if<ZipError>(&zipped)) throw Refusal{err->message};
    return Reply::bytes(std::move(std::get<std::string>(zipped)));
  }
  return Reply::bytes(read_file(path, limit));
}

// Steps run in order: byte body, x-path header, write scope, stamp check, safe_write, backup. A
// backup that fails afterwards still refuses the call, though the book itself is already written.
Reply Commands::write(const Call& call) {
  if (!call.body_is_bytes) throw Refusal{"Nothing to save"};
  auto raw_path = header(call, "x-path");
  if (!raw_path) throw Refusal{"Couldn\u2019t run fl_write: the header \u201cx-path\u201d is missing."};
  std::string path = full_path(*raw_path);
  if (!files_.may_write(path)) throw Refusal{out_of_scope_prefix + path};

  // A stamp the page sent but that can't be read refuses the write: skipping
  // the check would write over a file changed elsewhere.
  if (auto raw = call.headers.find("x-expect"); raw != call.headers.end() && !raw->second.empty()) {
    auto expect = percent_decode(raw->second);
    if (!expect || !is_stamp_text(*expect)) {
      throw Refusal{"Couldn\u2019t save " + path + ": the file stamp it was given isn\u2019t readable."};
    }
    auto current = file_stamp(path);
    // The current stamp follows the colon so the page can read it from the message.
    if (current && *current != *expect) throw Refusal{"changed elsewhere:" + *current};
  }
  auto written = safe_write(path, call.body);
  if (auto* err = std::get_if<WriteError>(&written)) throw Refusal{err->message};

  // A dated copy for saves, closes and (at most every 15 minutes) autosaves.
  json backup = nullptr;
  int trashed = 0;
  auto reason = header(call, "x-backup");
  // Only book files get copies, and only for these three reasons; any other x-backup value takes
  // none.
  if (reason && (*reason == "save" || *reason == "close" || *reason == "auto") && is_book_file(path)) {
    std::string label = clean_label(header(call, "x-label").value_or(""));
    uint64_t limit = limit_bytes_of(header(call, "x-limit"));
    // The now_ hook, when set, replaces the system clock.
    int64_t now = now_ ? now_() : static_cast<int64_t>(std::time(nullptr));
    auto taken = take_backup(path, call.body, *reason, label, limit, now, trash_);
    if (auto* err = std::get_if<std::string>(&taken)) throw Refusal{*err};
    const BackupTaken& t = std::get<BackupTaken>(taken);
    if (t.path) backup = *t.path;
    trashed = t.trashed;
  }
  return Reply::json({{"backup", backup}, {"trashed", trashed}, {"stamp", stamp_json(path)}});
}

// The folder is made first; a dangling link counts as taken when a free name is chosen. The new
// path enters the write scope through files_.choose.
Reply Commands::new_path(const Call& call) {
  std::string name = clean_file_name(string_arg(call, "title"));
  std::string folder = places_.current_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !is_directory(folder)) {
    throw Refusal{"Couldn\u2019t make " + folder + ": " + (ec ? ec.message() : system_error_text(ENOTDIR))};
  }
  std::string path = first_free_name(folder, name, "tessary", [](const std::string& candidate) {
    std::error_code e;
    return fs::exists(fs::symlink_status(candidate, e));
  });
  files_.choose(path);
  return Reply::json(path);
}

// The dialog starts in the given folder when it exists, otherwise in the books folder, which is
// created only for a ".tessary" name. A chosen path without an extension gets the name's
// extension.
Reply Commands::pick_save(const Call& call) {
  std::string name = clean_file_name(string_arg(call, "name"));
  auto folder_arg = optional_string_arg(call, "folder");
  std::string ext = extension_of(name);
  std::string start;
  if (folder_arg) {
    if (auto f = normalise_path(*folder_arg); f && is_directory(*f)) start = *f;
  }
  if (start.empty()) {
    start = places_.current_folder();
    if (ext == "tessary") {
      std::error_code ec;
      fs::create_directories(start, ec);
    }
  }
  std::string filter_name = ext == "tessary" ? "Tessary book" : ext;
  auto chosen = host_.pick_save(name, existing_folder(start), filter_name, ext);
  if (!chosen) return Reply::json(nullptr);
  auto path = normalise_path(*chosen);
  if (!path) return Reply::json(nullptr);
  if (!ext.empty() && extension_of(*path).empty()) *path += "." + ext;
  files_.choose(*path);
  return Reply::json(*path);
}

// Every file the listing found is added to files_, so later reads of those paths pass need_read.
Reply Commands::pick_folder(const Call&) {
  auto chosen = host_.pick_folder(nearest_folder(places_.current_folder()));
  if (!chosen) return Reply::json(nullptr);
  auto folder = normalise_path(*chosen);
  if (!folder) return Reply::json(nullptr);
  FolderListing listing = list_folder(*folder);
  std::vector<std::string> paths;
  json files = json::array();
  for (const ListedFile& f : listing.files) {
    paths.push_back(f.path);
    files.push_back({{"path", f.path}, {"rel", f.rel}, {"size", f.size}});
  }
  files_.add_found(paths);
  return Reply::json({{"name", listing.name}, {"files", files}, {"other", listing.other}});
}

// Only the boolean true resets. A chosen folder named like a backups folder is refused, because
// books would then land beside their own copies.
Reply Commands::choose_books_folder(const Call& call) {
  bool reset = call.args.is_object() && call.args.contains("reset") && call.args.at("reset").is_boolean() &&
               call.args.at("reset").get<bool>();
  if (reset) {
    places_.reset();
    return Reply::json(places_.default_folder());
  }
  auto picked = host_.pick_folder(existing_folder(places_.current_folder()));
  if (!picked) return Reply::json(nullptr);
  auto folder = normalise_path(*picked);
  if (!folder) return Reply::json(nullptr);
  if (file_name_of(*folder) == backups_folder_name) {
    throw Refusal{"That’s a backups folder: choose the folder the books should go in."};
  }
  std::string err = places_.choose(*folder);
  if (!err.empty()) throw Refusal{"Couldn’t keep the choice: " + err};
  return Reply::json(*folder);
}

// Needs write scope on the source; the new location is chosen in files_ so the page may keep
// writing it.
Reply Commands::move_book(const Call& call) {
  std::string path = path_arg(call, "path");
  if (!files_.may_write(path)) throw Refusal{out_of_scope_prefix + path};
  auto moved = tessary::move_book(path, places_.current_folder(), MoveHooks{trash_, nullptr});
  if (auto* err = std::get_if<MoveError>(&moved)) throw Refusal{err->message};
  const std::string& target = std::get<std::string>(moved);
  files_.choose(target);
  return Reply::json(target);
}

// The books folder's backups folder comes first, then the one beside each readable book. `seen`
// lists each folder once, even when several books share it.
Reply Commands::backups(const Call& call) {
  std::vector<std::string> folders{places_.current_folder() + "/" + backups_folder_name};
  if (call.args.is_object() && call.args.contains("books") && !call.args.at("books").is_null()) {
    const json& books = call.args.at("books");
    if (!books.is_array()) wrong_type(call, "books", "a list of paths");
    for (const json& item : books) {
      if (!item.is_string()) wrong_type(call, "books", "a list of paths");
      // Only folders beside books the page may read are looked into.
      auto p = normalise_path(item.get<std::string>());
      if (!p || !files_.may_read(*p)) continue;
      folders.push_back(parent_of(*p) + "/" + backups_folder_name);
    }
  }
  std::set<std::string> seen;
  json out = json::array();
  for (const std::string& folder : folders) {
    if (!seen.insert(folder).second) continue;
    for (const BookBackups& b : list_backups_folder(folder)) {
      json copies = json::array();
      for (const BackupCopy& c : b.copies) copies.push_back(copy_json(c));
      out.push_back({{"folder", b.folder}, {"book", b.book}, {"book_found", b.book_found}, {"copies", copies},
                     {"size", b.size}});
    }
  }
  return Reply::json(out);
}

Reply Commands::trash(const Call& call) {
  const json& paths = arg(call, "paths");
  if (!paths.is_array()) wrong_type(call, "paths", "a list of paths");
  int moved = 0;
  // One by one, in the order given; the first failure ends the command.
  for (const json& item : paths) {
    if (!item.is_string()) wrong_type(call, "paths", "a list of paths");
    const std::string raw = item.get<std::string>();
    auto path = normalise_path(raw);
    if (!path) throw Refusal{not_full_path_message};
    // Normalised before the names are looked at, and ".." refused outright:
    // "…/Tessary Backups/.." is the books folder itself.
    if (has_dot_dot(raw) || !removable_backup(*path)) {
      throw Refusal{"Only backup copies can be removed here: " + raw};
    }
    // Without a trash hook, every path fails with this text.
    std::string err = trash_ ? trash_(*path) : std::string("there is no Trash here");
    if (!err.empty()) throw Refusal{"Couldn’t move " + *path + " to the Trash: " + err};
    ++moved;
  }
  return Reply::json(moved);
}

// The store listing and its cover, fetched on this command thread.
Reply Commands::fetch(const Call& call) {
  if (!store_fetch_) throw Refusal{not_yet_message};
  // The listing text is sent as a JSON string value, the cover image as raw bytes.
  Fetched got = call.name == "fl_fetch_listing" ? store_fetch_->listing(string_arg(call, "asin"), string_arg(call, "store"))
                                                : store_fetch_->image(string_arg(call, "url"));
  if (auto* failed = std::get_if<FetchFailure>(&got)) throw Refusal{failed->message};
  std::string& data = std::get<std::string>(got);
  return call.name == "fl_fetch_listing" ? Reply::json(std::move(data)) : Reply::bytes(std::move(data));
}

// Updates: checks and the download run on this command thread; a restart
// goes through the quit, which saves every book first.
Reply Commands::update(const Call& call) {
  if (!updates_) throw Refusal{not_yet_message};
  const UpdateHooks& u = *updates_;
  const std::string& n = call.name;
  if (n == "fl_update_failed") {
    auto report = take_failure_report(u.config_dir);
    return Reply::json(report ? json(*report) : json(nullptr));
  }
  if (n != "fl_update_check" && n != "fl_update_download" && n != "fl_update_restart") {
    throw Refusal{"Tessary has no command \u201c" + n + "\u201d."};
  }
  if (!u.updates) throw Refusal{u.unavailable};
  if (n == "fl_update_check") {
    const bool automatic = call.args.contains("auto") && call.args.at("auto").is_boolean() && call.args.at("auto").get<bool>();
    auto checked = u.updates->check(automatic);
    if (auto* failed = std::get_if<UpdateFailure>(&checked)) throw Refusal{failed->message};
    const auto& info = std::get<std::optional<UpdateInfo>>(checked);
    return Reply::json(info ? info->to_json() : json(nullptr));
  }
  if (n == "fl_update_download") {
    auto got = u.updates->download(
        [&](size_t bytes, std::optional<size_t> total) {
          u.emit("tessary://update-progress", {{"got", bytes}, {"total", total ? json(*total) : json(nullptr)}});
        },
        [&](const UpdateInfo& info) { u.emit("tessary://update-ready", info.to_json()); });
    if (auto* failed = std::get_if<UpdateFailure>(&got)) throw Refusal{failed->message};
    return Reply::json(std::get<UpdateInfo>(got).to_json());
  }
  if (!u.updates->has_package()) throw Refusal{not_downloaded_message};
  u.updates->ask_restart();
  CloseAction action = windows_.request_close("main", host_.window_labels().size(), Clock::now());
  host_.carry_out(action, "main");
  return Reply::json(nullptr);
}

}  // namespace tessary
