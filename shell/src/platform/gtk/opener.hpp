// Handing addresses and files to the desktop: the default browser or mailer,
// and the file manager.
#pragma once

#include <string>

namespace tessary::gtk {

// Both return an error text, empty on success. No shell is involved.
std::string open_default(const std::string& uri);
std::string show_in_file_manager(const std::string& path);

}  // namespace tessary::gtk
