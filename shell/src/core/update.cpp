/*
 * Checks for and downloads program updates. `check` fetches a small JSON manifest, accepts only a
 * newer dotted version with a package entry for `settings_.target`, and stores it in `found_`.
 * `download` needs that `found_`: one caller fetches and verifies the package against the minisign
 * key while any other caller waits on `done_` for the same result. The verified bytes sit in
 * `package_` until `take_package` moves them out. `lock_` guards all shared fields, and network
 * requests run with it released.
 */
#include "update.hpp"

#include <chrono>
#include <sstream>
#include <vector>

using nlohmann::json;

namespace tessary {

namespace {

std::vector<unsigned long> parts_of(const std::string& v) {
  std::vector<unsigned long> out;
  std::stringstream in(v);
  // Each dot-separated part goes through `strtoul`: "1.10.2" gives {1, 10, 2}.
  for (std::string p; std::getline(in, p, '.');) out.push_back(std::strtoul(p.c_str(), nullptr, 10));
  return out;
}

bool is_version(const std::string& v) {
  // Only digits and single inner dots, at most 40 characters: "1.2" passes, while ".1", "1.",
  // "1..2" and "1.2a" fail.
  if (v.empty() || v.size() > 40 || v.front() == '.' || v.back() == '.') return false;
  for (char c : v) {
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  }
  return v.find("..") == std::string::npos;
}

}  // namespace

json UpdateInfo::to_json() const { return {{"version", version}, {"current", current}, {"notes", notes}, {"ready", ready}}; }

bool newer_version(const std::string& a, const std::string& b) {
  auto x = parts_of(a), y = parts_of(b);
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    // Missing parts count as 0, so "1.2" against "1.2.0" is not newer. Parts compare as numbers,
    // so "1.10" is newer than "1.9".
    unsigned long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p > q;
  }
  return false;
}

std::variant<std::optional<UpdateInfo>, UpdateFailure> Updates::check(bool automatic) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (automatic) {
      // An automatic check happens once per `Updates`; later automatic calls return nothing
      // without touching the network.
      if (auto_checked_) return std::optional<UpdateInfo>{};
      auto_checked_ = true;
    }
    // Once a package is downloaded, the check reports it as ready instead of asking the server
    // again.
    if (package_ && found_) {
      UpdateInfo info = found_->info;
      info.ready = true;
      return std::optional<UpdateInfo>{info};
    }
  }
  HttpRequest req;
  req.url = settings_.manifest_url;
  req.timeout_ms = 30000;
  req.max_redirects = 3;
  // The manifest is limited to 1 MiB.
  req.max_bytes = 1u << 20;
  req.allowed_hosts = settings_.hosts;
  req.ca_file = settings_.ca_file;
  req.headers = {"Accept: application/json"};
  HttpResult res = get_(req);
  if (!res.error.empty()) return UpdateFailure{"Couldn\u2019t connect to the update server: " + res.error};
  if (res.status < 200 || res.status > 299) {
    return UpdateFailure{"The update server answered with status " + std::to_string(res.status)};
  }
  json manifest = json::parse(res.body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object() || !manifest.contains("version") || !manifest["version"].is_string()) {
    return UpdateFailure{"The update information isn\u2019t readable."};
  }
  std::string version = manifest["version"].get<std::string>();
  // A leading "v" is allowed: "v2.1" becomes "2.1".
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  if (!is_version(version)) return UpdateFailure{"The update information isn\u2019t readable."};
  // When the version isn't newer, `found_` keeps whatever an earlier check stored.
  if (!newer_version(version, settings_.current)) return std::optional<UpdateInfo>{};
  const json* entry = nullptr;
  if (manifest.contains("platforms") && manifest["platforms"].is_object() && manifest["platforms"].contains(settings_.target)) {
    entry = &manifest["platforms"][settings_.target];
  }
  if (!entry || !entry->is_object() || !(*entry).contains("url") || !(*entry)["url"].is_string() ||
      !(*entry).contains("signature") || !(*entry)["signature"].is_string()) {
    return UpdateFailure{"The update has no package for this computer (" + settings_.target + ")."};
  }
  Found f;
  f.info.version = version;
  f.info.current = settings_.current;
  f.info.notes = manifest.contains("notes") && manifest["notes"].is_string() ? manifest["notes"].get<std::string>() : "";
  f.url = (*entry)["url"].get<std::string>();
  f.signature = (*entry)["signature"].get<std::string>();
  // The lock is taken again only to publish the result; a later check replaces `found_`.
  std::lock_guard<std::mutex> g(lock_);
  found_ = f;
  return std::optional<UpdateInfo>{f.info};
}

std::variant<UpdateInfo, UpdateFailure> Updates::download(const Progress& progress,
                                                          const std::function<void(const UpdateInfo&)>& ready) {
  Found f;
  {
    std::unique_lock<std::mutex> g(lock_);
    // `download` works only after a `check` has stored an update.
    if (!found_) return UpdateFailure{no_update_message};
    if (downloading_) {
      // Another window asked first: this one answers with the same result.
      const unsigned round = download_round_;
      // Each finished download increments `download_round_`. Waiting for it to differ from the
      // round seen here wakes this caller only when the download in progress ends, and spurious
      // wakeups don't count.
      done_.wait(g, [&] { return download_round_ != round; });
      if (package_) {
        UpdateInfo info = found_->info;
        info.ready = true;
        return info;
      }
      return UpdateFailure{last_failure_};
    }
    if (package_) {
      UpdateInfo info = found_->info;
      info.ready = true;
      return info;
    }
    downloading_ = true;
    // `found_` is copied so the long download runs without the lock.
    f = *found_;
  }
  // Clears `downloading_`, bumps the round, records the failure text (empty on success) and keeps
  // any package, all under the lock. It then wakes every waiter. Only the downloading caller runs
  // `ready`, outside the lock.
  auto finish = [&](std::optional<UpdatePackage> pkg, std::string failure) -> std::variant<UpdateInfo, UpdateFailure> {
    UpdateInfo info = f.info;
    {
      std::lock_guard<std::mutex> g(lock_);
      downloading_ = false;
      ++download_round_;
      last_failure_ = failure;
      if (pkg) package_ = std::move(pkg);
    }
    done_.notify_all();
    if (!failure.empty()) return UpdateFailure{failure};
    info.ready = true;
    if (ready) ready(info);
    return info;
  };

  HttpRequest req;
  req.url = f.url;
  req.timeout_ms = 15 * 60 * 1000;
  req.max_redirects = 5;
  req.max_bytes = update_max_bytes;
  req.allowed_hosts = settings_.hosts;
  req.ca_file = settings_.ca_file;
  // At most about ten progress events a second, and always the last one.
  auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  req.progress = [&](size_t got, std::optional<size_t> total) {
    auto now = std::chrono::steady_clock::now();
    // The event with `got >= total` always passes, so the final count is reported.
    if (progress && (now - last >= std::chrono::milliseconds(100) || (total && got >= *total))) {
      last = now;
      progress(got, total);
    }
  };
  HttpResult res = get_(req);
  if (!res.error.empty()) return finish(std::nullopt, "Couldn\u2019t download the update: " + res.error);
  if (res.status < 200 || res.status > 299) {
    return finish(std::nullopt, "Download request failed with status: " + std::to_string(res.status));
  }
  // `res.cut` is treated as the body going past `update_max_bytes` (512 MiB).
  if (res.cut) return finish(std::nullopt, "Couldn\u2019t download the update: it is larger than an update can be.");
  auto key = read_minisign_key(settings_.public_key);
  if (!key) return finish(std::nullopt, "The update couldn\u2019t be checked: this copy of Tessary has no readable signing key.");
  // The manifest carries the .minisig text in base64 (or as it stands).
  std::string sig = f.signature;
  // Text that already holds a minisign header is used as is. Otherwise it is base64-decoded, and
  // the raw text is kept if decoding fails.
  if (sig.find("untrusted comment:") == std::string::npos) {
    if (auto decoded = base64_decode(sig)) sig = *decoded;
  }
  // An empty answer means the signature matches the downloaded bytes.
  std::string why = minisign_verify(*key, sig, res.body);
  if (!why.empty()) return finish(std::nullopt, "The update wasn\u2019t kept: " + why + ".");
  return finish(UpdatePackage{f.info.version, std::move(res.body)}, "");
}

bool Updates::has_package() const {
  std::lock_guard<std::mutex> g(lock_);
  return package_.has_value();
}

std::optional<UpdatePackage> Updates::take_package() {
  std::lock_guard<std::mutex> g(lock_);
  // The package is moved out and then reset, so `has_package` turns false and a second call
  // returns nothing.
  auto out = std::move(package_);
  package_.reset();
  return out;
}

}  // namespace tessary
