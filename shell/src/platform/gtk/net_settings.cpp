#include "net_settings.hpp"

#include <sstream>

namespace tessary::gtk {

NetConfig built_net_config() {
  NetConfig c;
  c.store_host = TESSARY_STORE_HOST;
  std::stringstream hosts(TESSARY_IMAGE_HOSTS);
  for (std::string h; std::getline(hosts, h, ',');) {
    if (!h.empty()) c.image_hosts.push_back(h);
  }
  c.update_host = TESSARY_UPDATE_HOST;
  c.ca_file = TESSARY_EXTRA_CA;
  return c;
}

}  // namespace tessary::gtk
