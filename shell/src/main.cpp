// Tessary: a small native program around one web page.
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "platform/gtk/app.hpp"

namespace {

// The page folder: TESSARY_WEB_DIR when set (tests, installs), else the
// folder this build was made from.
std::string page_folder() {
  if (const char* dir = std::getenv("TESSARY_WEB_DIR"); dir && *dir) return dir;
  // An installed copy carries its page beside it.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && std::filesystem::is_regular_file(exe.parent_path() / ".tessary-install", ec) &&
      std::filesystem::is_regular_file(exe.parent_path() / "web/index.html", ec)) {
    return (exe.parent_path() / "web").string();
  }
  return TESSARY_DEFAULT_WEB_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  tessary::gtk::Options options;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    else args.push_back(argv[i]);
  }
  args.push_back(nullptr);

  g_set_prgname("tessary");
  g_set_application_name(tessary::config::product_name);
  const std::string web = page_folder();
  std::error_code ec;
  if (!gtk_init_check(nullptr, nullptr) || !std::filesystem::is_regular_file(web + "/index.html", ec)) {
    std::cerr << tessary::config::start_failed << std::endl;
    return 1;
  }
  tessary::gtk::App app(web, options);
  return app.run(static_cast<int>(args.size() - 1), args.data());
}
