// Which file of the page folder an address names.
#pragma once

#include <optional>
#include <string>

namespace tessary {

// The regular file inside `root` that the address path `rel` names ("/" is
// the page entry), or nothing: ".." parts, backslashes, NUL bytes and links
// that lead out of the folder are refused.
std::optional<std::string> page_file(const std::string& root, const std::string& rel);

}  // namespace tessary
