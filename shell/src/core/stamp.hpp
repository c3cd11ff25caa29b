// File stamps: "{size}:{last-write time in ns}", compared only for equality.
#pragma once

#include <optional>
#include <string>

namespace tessary {

// The stamp of a file, or nothing when it is missing, unreadable, not a
// regular file, or dated before 1970.
std::optional<std::string> file_stamp(const std::string& path);

}  // namespace tessary
