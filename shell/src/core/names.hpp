// File names made from titles: the cleaner and the numbering of new names.
#pragma once

#include <functional>
#include <string>

namespace tessary {

// Longest cleaned name in bytes. Backup copies add a folder, a date and a
// label to it, which must still fit the file system's 255-byte name limit.
inline constexpr size_t max_clean_name_bytes = 160;

// Characters that cannot be in a file name become spaces, white space runs
// collapse, full stops at the ends go, at most 80 characters are kept (and
// no more than max_clean_name_bytes); "Untitled" when nothing is left.
std::string clean_file_name(const std::string& title);

// "<folder>/<stem>.<ext>", then "<stem> 2.<ext>", "<stem> 3.<ext>", … until
// `taken` says a name is free.
std::string first_free_name(const std::string& folder, const std::string& stem, const std::string& ext,
                            const std::function<bool(const std::string&)>& taken);

// UTF-8 helpers that work on characters, never cutting one in two.
std::u32string utf8_decode(const std::string& text);
std::string utf8_encode(const std::u32string& text);

}  // namespace tessary
