#include "net_settings.hpp"

#include <fstream>
#include <iterator>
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
  c.update_key = TESSARY_UPDATE_KEY;
  c.version = TESSARY_VERSION;
  // Test builds read a key made by the test that signs their updates.
  if (std::string file = TESSARY_UPDATE_KEY_FILE; !file.empty()) {
    std::ifstream in(file, std::ios::binary);
    c.update_key.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  c.ca_file = TESSARY_EXTRA_CA;
  return c;
}

}  // namespace tessary::gtk
