// Book files named on the command line.
#pragma once

#include <string>
#include <vector>

namespace tessary {

// Keeps, in order, the arguments that name an existing ".tessary" file
// (extension in any case), made absolute against `cwd` and normalised. One
// that begins with "-" counts when it names such a file, too.
std::vector<std::string> book_files_from_args(const std::vector<std::string>& args, const std::string& cwd);

}  // namespace tessary
