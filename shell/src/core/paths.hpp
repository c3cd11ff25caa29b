// Path rules shared by the file commands: absolute paths only, no NUL bytes,
// lexical normalisation before any rule looks at folder names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessary {

// An absolute, lexically normalised path ("a/./b/../c" → "a/c", no trailing
// slash), or nothing for a relative path, an empty one or one with a NUL byte.
std::optional<std::string> normalise_path(std::string_view raw);

// The same path with symbolic links resolved as far as the path exists.
std::string resolve_links(const std::string& normalised);

std::string parent_of(const std::string& path);
std::string file_name_of(const std::string& path);

// Extension without the dot, lower-cased ASCII ("Book.TESSARY" → "tessary").
std::string extension_of(const std::string& path);

bool is_book_file(const std::string& path);

// A book file whose grandparent folder is named "Tessary Backups".
bool is_backup_copy(const std::string& path);

bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

}  // namespace tessary
