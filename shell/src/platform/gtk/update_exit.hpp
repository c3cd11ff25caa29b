// The program's updates: set up for the copy that runs (only an installed
// copy updates itself), and the install on the way out.
#pragma once

#include <memory>
#include <string>

#include "../../core/update.hpp"

namespace tessary::gtk {

class ProgramUpdates {
 public:
  ProgramUpdates(const NetConfig& net, std::string config_dir);
  UpdateHooks* hooks() { return &hooks_; }
  // On the way out, however the exit was reached: installs a downloaded
  // update (or leaves the failure report), and when a restart was asked
  // and the update went in, runs the new version in this process.
  void on_exit(bool automation);

 private:
  std::unique_ptr<Updates> updates_;
  std::optional<std::string> folder_;
  UpdateHooks hooks_;
};

}  // namespace tessary::gtk
