// The GTK and WebKitGTK layer: the application, its windows and web views,
// the tessary scheme (page files and commands on one origin), events to
// pages, dialogs and the opener.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../../core/command_threads.hpp"
#include "../../core/commands.hpp"
#include "../../core/files_state.hpp"
#include "../../core/places.hpp"
#include "../../core/windows_state.hpp"
#include "net_settings.hpp"
#include "update_exit.hpp"
#include "window_places_gtk.hpp"

namespace tessary::gtk {

struct Options {
  bool automation = false;  // driven by WebKitWebDriver in tests
};

class App : public Host {
 public:
  App(std::string web_root, Options options);
  ~App() override;

  int run(int argc, char** argv);

  // Host
  std::optional<std::vector<std::string>> pick_open(const std::string& start_folder) override;
  std::optional<std::string> pick_save(const std::string& name, const std::string& start_folder,
                                       const std::string& filter_name, const std::string& ext) override;
  std::optional<std::string> pick_folder(const std::string& start_folder) override;
  std::string reveal(const std::string& path) override;
  std::string open_uri(const std::string& uri) override;
  void set_zoom(const std::string& label, double scale) override;
  void set_title(const std::string& label, const std::string& title) override;
  void show_window(const std::string& label) override;
  bool focus_window(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  void carry_out(CloseAction action, const std::string& label) override;
  void open_window(const std::string& label, const std::string& setup_json, const std::string& title,
                   bool focus) override;

  // Sends an event to every window's page.
  void emit(const std::string& event, const nlohmann::json& payload);

 private:
  struct Window {
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    guint close_timer = 0;  // the wait for this window's answer to a close
    guint show_timer = 0;   // shows a window created hidden whose page never said it is ready
    bool focus = true;
  };

  static void on_startup(GApplication*, gpointer self);
  static int on_command_line(GApplication*, GApplicationCommandLine*, gpointer self);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  void start_up();
  Window& create_window(const std::string& label, const std::string& title, const std::string& setup = "");
  void show_and_focus(Window& w);
  static void stop_timers(Window& w);
  Window* find_window(const std::string& label);
  Window* find_window(WebKitWebView* view);
  void open_book_files(const std::vector<std::string>& args, const std::string& cwd);
  void serve_file(WebKitURISchemeRequest* request, const std::string& path);
  void serve_command(WebKitURISchemeRequest* request, const std::string& name);
  bool is_our_page_request(WebKitURISchemeRequest* request);
  void start_quit_timer();
  void exit_now();

  std::string web_root_;
  Options options_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitWebsiteDataManager* data_manager_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  bool started_ = false;
  bool automation_view_given_ = false;

  std::unique_ptr<Places> places_;
  std::unique_ptr<Files> files_;
  WindowsState windows_state_;
  std::unique_ptr<Commands> commands_;
  std::unique_ptr<WindowPlacesKeeper> window_places_;
  StoreFetch store_fetch_{built_net_config()};
  std::unique_ptr<ProgramUpdates> program_updates_;
  // Declared last, so that it goes first: the command threads are waited
  // for before anything they use is taken down.
  CommandThreads threads_;
};

}  // namespace tessary::gtk
