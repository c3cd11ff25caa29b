// Moving a book file, with its backup copies, into the books folder: copy,
// read back and compare, and only then send the old ones to the Trash.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "backups.hpp"

namespace tessary {

struct MoveHooks {
  TrashFn trash;
  // Reads a file back after it was written; replaceable so tests can hand
  // back damaged bytes. Nothing when it can't be read.
  std::function<std::optional<std::string>(const std::string&)> read_back;
};

struct MoveError {
  std::string message;
};

// Moves the book at `path` (absolute, normalised, an existing book file)
// into `books_folder`. Returns the new path (the same path when the book is
// there already), or the user's message; on failure the book and its
// backups are where they were and nothing copied is left behind.
std::variant<std::string, MoveError> move_book(const std::string& path, const std::string& books_folder,
                                               const MoveHooks& hooks);

}  // namespace tessary
