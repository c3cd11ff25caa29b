/*
 * Builds a file's change stamp as "<size>:<mtime in ns>". For example, 12 bytes written at 1.5 s
 * past 1970 gives "12:1500000000".
 */
#include "stamp.hpp"

#include <sys/stat.h>

namespace tessary {

std::optional<std::string> file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // A negative time is refused before it is cast to unsigned.
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  unsigned long long ns = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL +
                          static_cast<unsigned long long>(st.st_mtim.tv_nsec);
  return std::to_string(static_cast<unsigned long long>(st.st_size)) + ":" + std::to_string(ns);
}

}  // namespace tessary
