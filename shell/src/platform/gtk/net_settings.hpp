// The network settings this program was built with.
#pragma once

#include "../../core/fetch.hpp"

namespace tessary::gtk {

NetConfig built_net_config();

}  // namespace tessary::gtk
