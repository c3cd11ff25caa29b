// The freedesktop Trash through GIO, standing in for the Recycle Bin.
#pragma once

#include <string>

namespace tessary::gtk {

// Moves a file or folder to the Trash; the system's error text, empty on
// success. Safe to call from any thread.
std::string move_to_trash(const std::string& path);

}  // namespace tessary::gtk
