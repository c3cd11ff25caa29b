/*
 * Installs a downloaded update over a per-user install folder. The .tar.gz is gunzipped in memory
 * with a size cap and unpacked by a small tar reader into "<folder>.new", which accepts only
 * regular files and folders with plain relative names. The new folder must hold an executable
 * "tessary" and "web/index.html"; it then gets the install marker and is swapped with the old
 * folder by one `renameat2` RENAME_EXCHANGE. The old copy is then deleted. A failure report is
 * written through a side file and read back once.
 */
#include "update_install.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>


namespace fs = std::filesystem;

namespace tessary {

namespace {

std::optional<std::string> gunzip(const std::string& in, size_t limit) {
  z_stream z{};
  // 16 + MAX_WBITS makes zlib expect a gzip header and trailer.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buf[1 << 16];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // A cut-short stream ends in Z_BUF_ERROR, so truncated input is refused here.
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      return std::nullopt;
    }
    out.append(buf, sizeof buf - z.avail_out);
    // The limit is checked after each 64 KiB chunk, so output never grows more than one chunk past
    // it before it is refused.
    if (out.size() > limit) {
      inflateEnd(&z);
      return std::nullopt;
    }
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

// Tar numbers are octal ASCII padded with spaces and ended by NUL: "0000644 " gives 420. Any other
// character returns the ~0 marker.
unsigned long long octal(const char* p, size_t n) {
  unsigned long long v = 0;
  for (size_t i = 0; i < n && p[i]; ++i) {
    if (p[i] == ' ') continue;
    if (p[i] < '0' || p[i] > '7') return ~0ull;
    v = v * 8 + static_cast<unsigned>(p[i] - '0');
  }
  return v;
}

// A relative name with plain parts only.
std::optional<std::string> safe_name(std::string name) {
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  while (!name.empty() && name.back() == '/') name.pop_back();
  // "./" or "." names the archive's own top, returned as an empty name that the caller skips.
  if (name.empty() || name == ".") return std::string();
  if (name[0] == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return std::nullopt;
  size_t start = 0;
  // `<=` lets the part after the last slash be checked too. "a//b", "a/./b" and "a/../b" are all
  // refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    start = end + 1;
  }
  return name;
}

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::optional<std::string> install_folder_of(const std::string& exe) {
  std::error_code ec;
  fs::path folder = fs::path(exe).parent_path();
  if (folder.empty() || !fs::is_regular_file(folder / install_marker, ec)) return std::nullopt;
  return folder.string();
}

std::string unpack_tar_gz(const std::string& bytes, const std::string& dir) {
  // The unpacked archive may be at most 2 GiB.
  auto tar = gunzip(bytes, size_t{2} << 30);
  if (!tar) return "the package isn\u2019t a readable .tar.gz";
  // `mkdir` fails if `dir` already exists, so a leftover folder is never merged into.
  if (::mkdir(dir.c_str(), 0755) != 0) return errno_text("couldn\u2019t make " + dir);
  size_t at = 0;
  std::string long_name;
  while (at + 512 <= tar->size()) {
    const char* h = tar->data() + at;
    if (h[0] == '\0') break;  // the end blocks
    unsigned long long size = octal(h + 124, 12);
    // The size must be valid octal, and the whole entry must lie inside the archive.
    if (size == ~0ull || at + 512 + size > tar->size()) return "the package is cut short";
    const char type = h[156];
    std::string name;
    if (!long_name.empty()) {
      name = long_name;
      long_name.clear();
    } else {
      // A ustar name is the prefix (155 bytes at offset 345), a "/", then the name (100 bytes).
      // `strnlen` handles fields filled to the end without a NUL.
      std::string prefix(h + 345, strnlen(h + 345, 155));
      name = std::string(h, strnlen(h, 100));
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    const std::string data = tar->substr(at + 512, size);
    // Data is padded to 512-byte blocks: a 1000-byte file takes 1024 bytes, so the next header is
    // 1536 bytes on.
    at += 512 + ((size + 511) / 512) * 512;
    // A GNU 'L' entry carries the name for the header that follows, which then ignores its own
    // name fields.
    if (type == 'L') {  // a long name for the next entry
      long_name = std::string(data.c_str());
      continue;
    }
    // Pax headers are skipped, so any path they give is not used.
    if (type == 'x' || type == 'g') continue;  // extended headers: nothing we need
    auto rel = safe_name(name);
    if (!rel) return "the package names a file outside its folder (" + name + ")";
    if (rel->empty()) continue;
    const std::string path = dir + "/" + *rel;
    std::error_code ec;
    if (type == '5') {
      fs::create_directories(path, ec);
      if (ec) return "couldn\u2019t make " + path + ": " + ec.message();
    } else if (type == '0' || type == '\0') {
      fs::create_directories(fs::path(path).parent_path(), ec);
      // Only the owner-execute bit of the tar mode matters: set gives 0755, otherwise 0644.
      const mode_t mode = (octal(h + 100, 8) & 0100) ? 0755 : 0644;
      // O_EXCL makes a name repeated in the archive fail instead of overwriting the first copy.
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
      if (fd < 0) return errno_text("couldn\u2019t write " + path);
      size_t done = 0;
      while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
          if (errno == EINTR) continue;
          ::close(fd);
          return errno_text("couldn\u2019t write " + path);
        }
        done += static_cast<size_t>(n);
      }
      if (::fsync(fd) != 0 || ::close(fd) != 0) return errno_text("couldn\u2019t write " + path);
    } else {
      // Links, devices and any other entry type stop the whole unpack.
      return "the package holds something other than files and folders (" + name + ")";
    }
  }
  return "";
}

std::string install_update(const std::string& bytes, const std::string& folder, uid_t user) {
  // User id 0 is refused outright.
  if (user == 0) return "Tessary doesn\u2019t update itself when it runs as root";
  struct stat own {};
  // The install folder must be an existing directory owned by `user`.
  if (::stat(folder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode) || own.st_uid != user) {
    return "the install folder doesn\u2019t belong to this user";
  }
  const std::string fresh = folder + ".new";
  std::error_code ec;
  // A ".new" folder left by an earlier attempt is removed so the unpack's `mkdir` can succeed.
  fs::remove_all(fresh, ec);
  std::string why = unpack_tar_gz(bytes, fresh);
  auto give_up = [&](const std::string& reason) {
    fs::remove_all(fresh, ec);
    return reason;
  };
  if (!why.empty()) return give_up(why);
  struct stat st {};
  // The package must hold the executable "tessary" and "web/index.html" at its top level.
  if (::stat((fresh + "/tessary").c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR) ||
      !fs::is_regular_file(fresh + "/web/index.html", ec)) {
    return give_up("the package doesn\u2019t hold the program and its page");
  }
  // The new copy is marked as ours, like the one it replaces.
  std::ofstream(fresh + "/" + install_marker) << "Tessary replaces this folder when it updates.\n";
  // One rename swaps the folders, so there is never a moment without a program.
  if (::syscall(SYS_renameat2, AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
    // RENAME_EXCHANGE needs both paths to exist and swaps them in one step. On failure the old
    // folder stays as it was.
    return give_up(errno_text("couldn\u2019t put the new version in place"));
  }
  // After the swap, `fresh` names the old copy.
  fs::remove_all(fresh, ec);  // now the old copy
  return "";
}

// The report text is "<version> (<error>)". Every error is ignored, because the report is best
// effort.
void write_failure_report(const std::string& config_dir, const std::string& version, const std::string& error) {
  std::error_code ec;
  fs::create_directories(config_dir, ec);
  // Written beside and renamed, so a half-written report is never read.
  const std::string path = config_dir + "/" + failure_report_name;
  {
    std::ofstream out(path + ".part", std::ios::binary | std::ios::trunc);
    out << version << " (" << error << ")";
  }
  // The rename replaces any earlier report.
  fs::rename(path + ".part", path, ec);
}

std::optional<std::string> take_failure_report(const std::string& config_dir) {
  const std::string path = config_dir + "/" + failure_report_name;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::error_code ec;
  // Deleting the file after reading it means each report is returned only once.
  fs::remove(path, ec);
  return text;
}

}  // namespace tessary
