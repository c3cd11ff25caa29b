#include "startup_args.hpp"

#include "paths.hpp"

namespace tessary {

std::vector<std::string> book_files_from_args(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    // An argument that begins with "-" is an option, unless it names an
    // existing book file ("-draft.tessary").
    auto path = normalise_path(arg[0] == '/' ? arg : cwd + "/" + arg);
    if (path && is_book_file(*path) && is_regular_file(*path)) out.push_back(*path);
  }
  return out;
}

}  // namespace tessary
