// The start-up script every window's page gets: `invoke` over the tessary
// scheme and the event listener. Events that arrive before the page listens
// are queued until it does.
#pragma once

#include <string>

namespace tessary::gtk {

// `setup` is a book window's set-up as JSON text (empty for the library
// window); it becomes `window.__TESSARY_WINDOW`, always as JSON, never as
// script text of its own.
std::string bridge_script(const std::string& label, const std::string& version, const std::string& setup = "");

}  // namespace tessary::gtk
