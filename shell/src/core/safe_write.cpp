/*
 * Replaces a file atomically. The bytes go to a hidden ".<name>.saving" file in the same folder,
 * which is opened exclusively without following links, written in full, fsynced and closed. It is
 * then renamed over the target, and the folder is fsynced. Every failure before the rename removes
 * the temporary file and returns a message that names the path and carries the system's error
 * text. `RenameFn` lets the rename step be replaced.
 */
#include "safe_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tessary {

std::string system_error_text(int err) { return std::strerror(err); }

namespace {

bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // `write` may take fewer bytes than asked, so the loop advances by `n`. An interrupted call
    // (EINTR) is simply retried.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename itself durable.
void sync_folder(const std::string& folder) {
  // The fsync on the folder records the new directory entry. Open or fsync errors are ignored
  // because the file itself is already saved.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

std::variant<std::monostate, WriteError> safe_write(const std::string& target, std::string_view bytes,
                                                    const RenameFn& rename_fn) {
  fs::path target_path(target);
  // Refuses a relative bare name with no parent, the root (whose parent is itself), and a path
  // ending in "/" (empty filename).
  if (!target_path.has_parent_path() || target_path.parent_path() == target_path ||
      target_path.filename().empty()) {
    return WriteError{"No folder"};
  }
  const std::string folder = target_path.parent_path().string();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    return WriteError{"Couldn\u2019t make the folder " + folder + ": " +
                      (ec ? ec.message() : system_error_text(ENOTDIR))};
  }

  // "/d/book.tessary" gives the temporary file "/d/.book.tessary.saving".
  const std::string temp = folder + "/." + target_path.filename().string() + ".saving";
  // A temporary file left by a crash is removed first; unlink never follows a link.
  ::unlink(temp.c_str());
  mode_t mode = 0644;
  struct stat old {};
  // An existing regular target keeps its permission bits, including the setuid, setgid and sticky
  // bits (07777). `stat` follows links, so for a link these are the mode of the file it points to.
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;

  // With O_EXCL and O_NOFOLLOW, anything that reappears at the temporary name after the unlink
  // makes the open fail instead of being written through.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return WriteError{"Couldn\u2019t write " + temp + ": " + system_error_text(errno)};

  auto fail = [&](const std::string& message) {
    ::close(fd);
    ::unlink(temp.c_str());
    return WriteError{message};
  };
  // The message, and the `errno` it reads, is built before `fail` runs, so the `close` and
  // `unlink` inside it can't overwrite the error.
  if (!write_all(fd, bytes)) return fail("Couldn\u2019t write " + temp + ": " + system_error_text(errno));
  if (::fsync(fd) != 0) return fail("Couldn\u2019t write " + temp + ": " + system_error_text(errno));
  if (::close(fd) != 0) {
    // `errno` is saved before `unlink`, which could change it.
    int err = errno;
    ::unlink(temp.c_str());
    return WriteError{"Couldn\u2019t write " + temp + ": " + system_error_text(err)};
  }

  // The temporary file is in the target's own folder, so the rename stays on one filesystem and
  // replaces the target in one step.
  int rc = rename_fn ? rename_fn(temp.c_str(), target.c_str()) : std::rename(temp.c_str(), target.c_str());
  if (rc != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return WriteError{"Couldn\u2019t save " + target + ": " + system_error_text(err)};
  }
  sync_folder(folder);
  return std::monostate{};
}

}  // namespace tessary
