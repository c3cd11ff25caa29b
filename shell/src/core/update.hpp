// Updates: the manifest, the check, the download verified against the
// signing key before it is kept, and the package waiting for the exit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "fetch.hpp"
#include "minisign.hpp"

namespace tessary {

struct UpdateSettings {
  std::string manifest_url;          // https://host/updates/linux-x86_64.json
  std::string target = "linux-x86_64";
  std::string current;               // the running version
  std::string public_key;            // minisign key file text, or that text in base64
  std::vector<std::string> hosts;    // where the manifest and packages may come from
  std::string ca_file;
};

struct UpdateInfo {
  std::string version, current, notes;
  bool ready = false;
  nlohmann::json to_json() const;
};

struct UpdateFailure {
  std::string message;
};

struct UpdatePackage {
  std::string version;
  std::string bytes;
};

inline constexpr const char* no_update_message = "No update was found.";
inline constexpr const char* not_downloaded_message = "The update hasn\u2019t finished downloading.";
inline constexpr size_t update_max_bytes = 512u << 20;

// True when version a is newer than b (dot-separated numbers).
bool newer_version(const std::string& a, const std::string& b);

class Updates {
 public:
  using Get = std::function<HttpResult(const HttpRequest&)>;
  using Progress = std::function<void(size_t, std::optional<size_t>)>;
  explicit Updates(UpdateSettings settings, Get get = http_get) : settings_(std::move(settings)), get_(std::move(get)) {}

  // fl_update_check: nothing (no newer version, or a later automatic check), the update, or why not.
  std::variant<std::optional<UpdateInfo>, UpdateFailure> check(bool automatic);
  // fl_update_download: one download however many ask at once; `ready` is
  // called once, after the package's signature is checked and it is kept.
  std::variant<UpdateInfo, UpdateFailure> download(const Progress& progress, const std::function<void(const UpdateInfo&)>& ready);
  bool has_package() const;
  // Taken out once, on the way out.
  std::optional<UpdatePackage> take_package();
  // fl_update_restart: the program starts again once the update is in.
  void ask_restart() { restart_ = true; }
  bool restart_asked() const { return restart_; }

 private:
  struct Found {
    UpdateInfo info;
    std::string url, signature;
  };
  UpdateSettings settings_;
  Get get_;
  mutable std::mutex lock_;
  std::condition_variable done_;
  bool auto_checked_ = false;
  bool downloading_ = false;
  std::optional<Found> found_;
  std::optional<UpdatePackage> package_;
  std::string last_failure_;
  unsigned download_round_ = 0;
  std::atomic<bool> restart_{false};
};

// What the update commands work with: the updates (none in a copy that
// can't update itself, with the reason), events to every window, and the
// configuration folder that holds the failure report.
struct UpdateHooks {
  Updates* updates = nullptr;
  std::string unavailable;
  std::function<void(const std::string&, const nlohmann::json&)> emit;
  std::string config_dir;
};

}  // namespace tessary
