// The start-up script every window's page gets: `invoke` over the tessary
// scheme and the event listener. Events that arrive before the page listens
// are queued until it does.
#pragma once

#include <string>

namespace tessary::gtk {

std::string bridge_script(const std::string& label, const std::string& version);

}  // namespace tessary::gtk
