/*
 * Sets up self-updating for an installed copy and installs a downloaded package on exit. The
 * constructor finds the install folder from the running executable. Without one, the hooks carry
 * the not-installed message and no Updates is made. on_exit installs a taken package, writes a
 * failure report if the install fails, and re-executes the new version when a restart was asked.
 */
#include "update_exit.hpp"

#include <unistd.h>

#include <climits>
#include <vector>

#include "../../core/update_install.hpp"

namespace tessary::gtk {

namespace {

std::string own_executable() {
  char buf[PATH_MAX];
  // readlink does not add a terminator, so the returned length is used; a failure gives an empty
  // string.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

ProgramUpdates::ProgramUpdates(const NetConfig& net, std::string config_dir) {
  hooks_.config_dir = std::move(config_dir);
  folder_ = install_folder_of(own_executable());
  if (!folder_) {
    hooks_.unavailable = not_installed_message;
    return;
  }
  UpdateSettings s;
  // The manifest address and the only allowed host both come from update_host.
  s.manifest_url = "https://" + net.update_host + "/updates/linux-x86_64.json";
  s.target = "linux-x86_64";
  s.current = net.version;
  s.public_key = net.update_key;
  s.hosts = {net.update_host};
  s.ca_file = net.ca_file;
  updates_ = std::make_unique<Updates>(std::move(s));
  hooks_.updates = updates_.get();
}

void ProgramUpdates::on_exit(bool automation) {
  if (!updates_) return;
  auto package = updates_->take_package();
  if (!package) return;
  // An empty reason means the update went in.
  const std::string why = install_update(package->bytes, *folder_);
  if (!why.empty()) {
    write_failure_report(hooks_.config_dir, package->version, why);
    return;
  }
  if (!updates_->restart_asked()) return;
  // The new version in place of this one: same process, no shell between.
  std::string exe = *folder_ + "/tessary";
  std::string flag = "--automation";
  std::vector<char*> argv{exe.data()};
  // The automation flag is passed on, so the restarted process is still driven by tests.
  if (automation) argv.push_back(flag.data());
  argv.push_back(nullptr);
  ::close_range(3, ~0U, 0);
  ::execv(exe.c_str(), argv.data());
  // Not started: the new version is installed and runs next time.
}

}  // namespace tessary::gtk
