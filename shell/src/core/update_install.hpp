// Installing a downloaded update on Linux: the program updates only a copy
// it owns (a per-user install folder). The package, a .tar.gz of the
// program and its page, is unpacked beside that folder, checked, and
// swapped in with one rename; the old copy is then removed.
#pragma once

#include <unistd.h>

#include <optional>
#include <string>

namespace tessary {

// The file in an install folder that marks it as a copy Tessary may replace.
inline constexpr const char* install_marker = ".tessary-install";
inline constexpr const char* failure_report_name = "update-failed.txt";
inline constexpr const char* not_installed_message =
    "Updates apply only to an installed copy of Tessary (make install); this one runs from where it was built.";

// The install folder the program at `exe` runs from, when it is one.
std::optional<std::string> install_folder_of(const std::string& exe);

// Unpacks a .tar.gz into `dir` (which must not exist): regular files and
// folders only, no absolute names, no "..", no links. Empty, or why not.
std::string unpack_tar_gz(const std::string& bytes, const std::string& dir);

// Installs the package over `folder`: empty on success, else why not.
// Never as root, and only over a folder that belongs to the user it runs as.
std::string install_update(const std::string& bytes, const std::string& folder, uid_t user = ::geteuid());

// The failure report "update-failed.txt" in the configuration folder.
void write_failure_report(const std::string& config_dir, const std::string& version, const std::string& error);
// Its text, removed once read; nothing when there is none.
std::optional<std::string> take_failure_report(const std::string& config_dir);

}  // namespace tessary
