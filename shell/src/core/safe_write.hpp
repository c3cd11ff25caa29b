// Atomic file replacement: write a temporary file beside the target, flush
// it, rename it over the target. The target never holds a partial file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace tessary {

struct WriteError {
  std::string message;
};

// The rename step, replaceable so tests can make it fail.
using RenameFn = std::function<int(const char* from, const char* to)>;

// Writes `bytes` to `target` (an absolute, normalised path) through
// ".<name>.saving". Returns nothing on success, or the user's message.
std::variant<std::monostate, WriteError> safe_write(const std::string& target, std::string_view bytes,
                                                    const RenameFn& rename_fn = nullptr);

// The text of errno, for messages.
std::string system_error_text(int err);

}  // namespace tessary
