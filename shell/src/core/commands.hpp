// The command table: every command the page may call, with its argument
// checks, answered from plain state and a Host that does the platform work.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backups.hpp"
#include "files_state.hpp"
#include "places.hpp"
#include "windows_state.hpp"

namespace tessary {

class StoreFetch;
struct UpdateHooks;

// What only the platform can do: dialogs, the opener, windows. Called from
// command threads; the implementation moves work to the main thread.
class Host {
 public:
  virtual ~Host() = default;
  virtual std::optional<std::vector<std::string>> pick_open(const std::string& start_folder) = 0;
  virtual std::optional<std::string> pick_save(const std::string& name, const std::string& start_folder,
                                               const std::string& filter_name, const std::string& ext) = 0;
  virtual std::optional<std::string> pick_folder(const std::string& start_folder) = 0;
  // Both return an error text, empty on success.
  virtual std::string reveal(const std::string& path) = 0;
  virtual std::string open_uri(const std::string& uri) = 0;
  virtual void set_zoom(const std::string& label, double scale) = 0;
  virtual void set_title(const std::string& label, const std::string& title) = 0;
  virtual void show_window(const std::string& label) = 0;
  virtual bool focus_window(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  // Shows and focuses the window with this label; false when there is none.
  // Otherwise creates it hidden with the set-up (JSON text), to be shown by
  // fl_window_ready (or after a while anyway).
  virtual void open_window(const std::string& label, const std::string& setup_json, const std::string& title,
                           bool focus) = 0;
  // Carries out what the close protocol decided for the caller.
  virtual void carry_out(CloseAction action, const std::string& label) = 0;
};

struct Call {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  std::string body;                           // raw bytes (fl_write)
  bool body_is_bytes = false;                 // sent as application/octet-stream
  std::map<std::string, std::string> headers;  // lower-case names, raw values
  std::string caller = "main";                // label of the calling window
};

struct Reply {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;

  static Reply json(const nlohmann::json& value);
  static Reply bytes(std::string data);
  static Reply error(const std::string& message);
  bool ok() const { return status == 200; }
};

// The most fl_read hands the page in one answer (the page states less for
// book files): a larger file fails with a message instead of filling memory.
inline constexpr unsigned long long max_read_bytes = 1ull << 30;

inline constexpr const char* not_yet_message = "This version of Tessary can\u2019t do that yet.";

double clamp_zoom(double scale);

// Decodes %XX escapes; nothing when an escape is broken.
std::optional<std::string> percent_decode(const std::string& text);

class Commands {
 public:
  Commands(Files& files, Places& places, WindowsState& windows, Host& host)
      : files_(files), places_(places), windows_(windows), host_(host) {}

  Reply run(const Call& call);

  // The listing fetch (fl_fetch_listing, fl_fetch_image); without one they fail.
  void set_store_fetch(const StoreFetch* fetch) { store_fetch_ = fetch; }
  // Updates (fl_update_*); without them the commands fail.
  void set_updates(const UpdateHooks* hooks) { updates_ = hooks; }

  // The Trash (pruned copies, fl_trash, moved books); without one those fail.
  void set_trash(TrashFn trash) { trash_ = std::move(trash); }
  // Seconds since 1970, for the names and ages of backup copies.
  void set_clock(std::function<int64_t()> now) { now_ = std::move(now); }

 private:
  Reply fetch(const Call& call);
  Reply update(const Call& call);
  Reply choose_books_folder(const Call& call);
  Reply move_book(const Call& call);
  Reply backups(const Call& call);
  Reply trash(const Call& call);

  Reply read(const Call& call);
  Reply open_window(const Call& call);
  Reply write(const Call& call);
  Reply new_path(const Call& call);
  Reply pick_save(const Call& call);
  Reply pick_folder(const Call& call);

  Files& files_;
  Places& places_;
  WindowsState& windows_;
  Host& host_;
  const StoreFetch* store_fetch_ = nullptr;
  const UpdateHooks* updates_ = nullptr;
  TrashFn trash_;
  std::function<int64_t()> now_;
};

}  // namespace tessary
