/*
 * Runs the GTK application: it builds one web-view window per label, serves the page's files and
 * commands over the custom scheme, and turns window close events into calls on WindowsState. A
 * request under the ipc prefix is checked by is_our_page_request, then a worker thread reads and
 * parses its body and runs Commands, and the reply is finished back on the main thread from an
 * idle callback. Host methods called by commands move their work to the main thread through
 * on_main or on_main_later. windows_ gains entries in create_window and loses them in on_destroy,
 * so timers look their window up by label rather than keeping a pointer. run returns only after
 * every command thread has finished.
 */
#include "app.hpp"

#include <libsoup/soup.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "../../core/config.hpp"
#include "../../core/links.hpp"
#include "../../core/page_files.hpp"
#include "../../core/paths.hpp"
#include "../../core/startup_args.hpp"
#include "bridge_script.hpp"
#include "dialogs.hpp"
#include "main_thread.hpp"
#include "opener.hpp"
#include "trash.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace tessary::gtk {

namespace {

// Every address the page loads and every command it sends begins with this; navigation and command
// checks test for it.
constexpr const char* page_prefix = "tessary://app/";
constexpr const char* ipc_prefix = "/ipc/";
constexpr const char* library_label = "main";

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string user_dir(const char* base) { return std::string(base) + "/" + config::identifier; }

// Chosen by the extension alone, e.g. "app.mjs" gives "text/javascript; charset=utf-8"; an unknown
// or missing extension is served as octet-stream.
const char* mime_type_for(const std::string& path) {
  static const std::map<std::string, const char*> types{
      {"html", "text/html; charset=utf-8"}, {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
      {"json", "application/json"}, {"svg", "image/svg+xml"}, {"png", "image/png"},
      {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"}, {"webp", "image/webp"},
      {"ttf", "font/ttf"}, {"otf", "font/otf"}, {"woff", "font/woff"}, {"woff2", "font/woff2"},
      {"wasm", "application/wasm"}, {"txt", "text/plain; charset=utf-8"}};
  auto it = types.find(extension_of(path));
  return it == types.end() ? "application/octet-stream" : it->second;
}

// Answers a scheme request with a status and a body, with the headers the
// page reads (the content type and length).
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body) {
  // The body moves to the heap so GBytes can point at its data without copying; the free function
  // deletes the string when the last reference to the bytes goes, which can be after this function
  // returns because the memory stream holds its own reference.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The length comes from the bytes rather than a header, so an empty body gives a length of 0.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, soup_status_get_phrase(status));
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(g_bytes_get_size(bytes)).c_str());
  // Command replies must never be reused from a cache, unlike page files, which are only
  // revalidated.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string read_stream(GInputStream* stream, size_t expected) {
  std::string out;
  if (!stream) return out;
  // Knowing the length up front saves growing (and copying) a large body.
  if (expected > 0 && expected <= (size_t{1} << 32)) out.reserve(expected);
  // Reads 64 KiB at a time until end of stream (0) or an error (-1); after an error the body is
  // whatever was read so far, and no error is reported.
  char buffer[1 << 16];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

std::map<std::string, std::string> request_headers(WebKitURISchemeRequest* request) {
  std::map<std::string, std::string> out;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return out;
  // Names are lowercased so lookups such as "content-type" match however the page spelled them; a
  // header repeated under the same name keeps its last value.
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        std::string key(name);
        for (char& c : key) c = static_cast<char>(g_ascii_tolower(c));
        (*static_cast<std::map<std::string, std::string>*>(data))[key] = value;
      },
      &out);
  return out;
}

}  // namespace

// Each object is built from the ones before it and takes references to them, so this order must
// hold; the GTK application comes last, and its startup and command-line signals do the rest.
App::App(std::string web_root, Options options) : web_root_(std::move(web_root)), options_(options) {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // With no Documents folder set, an empty string is passed instead of null.
  places_ = std::make_unique<Places>(user_dir(g_get_user_config_dir()), documents ? documents : "", g_get_home_dir());
  files_ = std::make_unique<Files>(*places_, places_->config_dir() + "/files-you-chose.json");
  commands_ = std::make_unique<Commands>(*files_, *places_, windows_state_, *this);
  commands_->set_trash(move_to_trash);
  commands_->set_store_fetch(&store_fetch_);
  program_updates_ = std::make_unique<ProgramUpdates>(built_net_config(), places_->config_dir());
  // Update events from the updater reach the pages through emit, which sends them to every open
  // window.
  program_updates_->hooks()->emit = [this](const std::string& event, const json& payload) { emit(event, payload); };
  commands_->set_updates(program_updates_->hooks());
  // In tests the program is started fresh for every session; it must not
  // hand its arguments to another instance.
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  if (options_.automation) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  app_ = gtk_application_new(config::identifier, flags);
  g_signal_connect(app_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
}

App::~App() {
  if (context_) g_object_unref(context_);
  if (data_manager_) g_object_unref(data_manager_);
  if (app_) g_object_unref(app_);
}

int App::run(int argc, char** argv) {
  // Returns once exit_now has released the hold and quit the application.
  int status = g_application_run(G_APPLICATION(app_), argc, argv);
  // Commands still running finish before the program goes (a write cut off
  // would leave its ".saving" file behind); a dialog still open answers
  // "cancelled", and the main loop keeps turning for what they wait on.
  close_open_dialogs();
  threads_.wait_all([] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  });
  // Runs only after all command threads are done, so no command can still be using the updater.
  program_updates_->on_exit(options_.automation);
  return status;
}

void App::on_startup(GApplication*, gpointer self) { static_cast<App*>(self)->start_up(); }

// Runs once, on the "startup" signal, before the first command line is handled; the chosen files
// are loaded before any window asks for them.
void App::start_up() {
  files_->load();

  // Page storage and cache live under the user's data and cache folders, e.g. the data folder's
  // "<identifier>/web", apart from the config folder.
  const std::string data_dir = user_dir(g_get_user_data_dir()) + "/web";
  const std::string cache_dir = user_dir(g_get_user_cache_dir()) + "/web";
  data_manager_ = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                  cache_dir.c_str(), nullptr);
  // All windows share this one context, so they share storage and the scheme handler registered
  // next.
  context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
  // Registered as an ordinary scheme: registering it as local breaks module scripts.
  webkit_web_context_register_uri_scheme(context_, config::scheme, on_scheme_request, this, nullptr);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  // Created before the first window, because create_window tracks a window only when the keeper
  // already exists.
  window_places_ = std::make_unique<WindowPlacesKeeper>(places_->config_dir() + "/window-places.json");
  Window& main = create_window(library_label, config::product_name);
  gtk_window_set_default_size(GTK_WINDOW(main.window), config::main_width, config::main_height);
  // The default size is set first so it stands when there is no record; 0 book windows are open
  // because this is the library window.
  window_places_->place(GTK_WINDOW(main.window), library_label, 0);
  const std::string entry = std::string(page_prefix) + config::page_entry;
  webkit_web_view_load_uri(main.view, entry.c_str());
  gtk_widget_show_all(main.window);
  // Keeps the application running independent of open windows; exit_now releases it.
  g_application_hold(G_APPLICATION(app_));
  started_ = true;
}

// GApplication delivers the command line of this start and of any later start that forwards to it
// here; argv[0] is skipped, and 0 is the exit status given to that start.
int App::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  auto* app = static_cast<App*>(self);
  int argc = 0;
  char** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  g_strfreev(argv);
  const char* cwd = g_application_command_line_get_cwd(command_line);
  // Relative file names are resolved against the starting folder, or the home folder when there is
  // none.
  app->open_book_files(args, cwd ? cwd : g_get_home_dir());
  return 0;
}

void App::open_book_files(const std::vector<std::string>& args, const std::string& cwd) {
  // The books are added to the chosen files, queued as opened, and announced with one event to all
  // windows; an empty list changes nothing.
  std::vector<std::string> books = book_files_from_args(args, cwd);
  Window* main = find_window(library_label);
  if (!books.empty()) {
    for (const std::string& path : books) files_->choose(path);
    files_->queue_opened(books);
    emit("tessary://opened", nullptr);
  }
  // A second start brings the library window forward even without files.
  if (main) gtk_window_present(GTK_WINDOW(main->window));
}

// The bridge script is injected into the top frame at document start, so it runs before the page's
// own scripts on every load of this view.
App::Window& App::create_window(const std::string& label, const std::string& title, const std::string& setup) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string script_text = bridge_script(label, built_net_config().version, setup);
  WebKitUserScript* script = webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content, "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                            nullptr));
  // The view keeps its own reference to the content manager, so this one is dropped.
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Developer tools are available only under automation.
  webkit_settings_set_enable_developer_extras(settings, options_.automation);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // The page asks for persistent storage and reads its quota.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  // Scans every feature the engine knows and turns on just the two storage ones by identifier; an
  // engine without them enables nothing.
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    if (g_strcmp0(id, "StorageAPI") == 0 || g_strcmp0(id, "StorageAPIEstimate") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  webkit_feature_list_unref(features);

  GtkWidget* window = gtk_application_window_new(app_);
  gtk_window_set_title(GTK_WINDOW(window), title.empty() ? config::product_name : title.c_str());
  // Only the minimum size hint is used; every other field stays zero.
  GdkGeometry geometry{};
  geometry.min_width = config::min_width;
  geometry.min_height = config::min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  // The engine's own menu offers Back, Forward and Reload, which would drop
  // the page under the author; the page shows its own menu where it has one.
  g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }), nullptr);
  // delete-event decides through WindowsState whether the window may close; destroy removes the
  // window from windows_.
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

  if (window_places_) window_places_->track(GTK_WINDOW(window), label);
  // Owned through unique_ptr, so the returned reference stays valid as windows_ grows, until
  // on_destroy erases it.
  windows_.push_back(std::make_unique<Window>(Window{label, window, view}));
  return *windows_.back();
}

// Returns the first match; open_window reuses an existing label instead of creating a second
// window with it.
App::Window* App::find_window(const std::string& label) {
  for (auto& w : windows_) {
    if (w->label == label) return w.get();
  }
  return nullptr;
}

App::Window* App::find_window(WebKitWebView* view) {
  for (auto& w : windows_) {
    if (w->view == view) return w.get();
  }
  return nullptr;
}

// Page files and commands share the tessary://app origin.
void App::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* app = static_cast<App*>(self);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!starts_with(uri, page_prefix)) {
    finish(request, 404, "text/plain; charset=utf-8", "Not found");
    return;
  }
  // Percent escapes are decoded before routing; an address with an invalid escape such as "%zz"
  // gets a null result and a 400.
  g_autofree char* path = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  if (!path) {
    finish(request, 400, "text/plain; charset=utf-8", "Bad address");
    return;
  }
  std::string p = path;
  // Example: "/ipc/list" runs the command named "list"; every other path is looked up as a page
  // file.
  if (starts_with(p, ipc_prefix)) app->serve_command(request, p.substr(std::string(ipc_prefix).size()));
  else app->serve_file(request, p);
}

void App::serve_file(WebKitURISchemeRequest* request, const std::string& path) {
  // page_file gives the file under web_root_ for this path, or nothing; no result and a file that
  // can't be opened both give a 404.
  auto file = page_file(web_root_, path);
  GFile* gfile = file ? g_file_new_for_path(file->c_str()) : nullptr;
  GFileInputStream* stream = gfile ? g_file_read(gfile, nullptr, nullptr) : nullptr;
  if (gfile) g_object_unref(gfile);
  if (!stream) {
    finish(request, 404, "text/plain; charset=utf-8", "Not found");
    return;
  }
  std::error_code ec;
  // When the size can't be read, -1 tells WebKit the length is unknown.
  auto size = fs::file_size(*file, ec);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(G_INPUT_STREAM(stream), ec ? -1 : static_cast<gint64>(size));
  const char* type = mime_type_for(*file);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Commands are answered only for our own page in our own web views, from
// requests that carry the bridge's header (forms and no-cors requests
// cannot send one).
bool App::is_our_page_request(WebKitURISchemeRequest* request) {
  // Each check must pass: a view of ours, currently showing our page, a POST, an Origin that is
  // absent or ours, and the bridge's marker header set to "1".
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!view || !find_window(view)) return false;
  const char* view_uri = webkit_web_view_get_uri(view);
  if (!view_uri || !starts_with(view_uri, page_prefix)) return false;
  if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0) return false;
  auto headers = request_headers(request);
  auto origin = headers.find("origin");
  if (origin != headers.end() && origin->second != config::origin) return false;
  auto marker = headers.find("x-tessary-ipc");
  return marker != headers.end() && marker->second == "1";
}

void App::serve_command(WebKitURISchemeRequest* request, const std::string& name) {
  if (!is_our_page_request(request)) {
    finish(request, 403, "text/plain; charset=utf-8", "Tessary answers only its own page.");
    return;
  }
  Call call;
  call.name = name;
  call.headers = request_headers(request);
  // is_our_page_request has already found this view among windows_, so the lookup can't be null
  // here.
  call.caller = find_window(webkit_uri_scheme_request_get_web_view(request))->label;
  auto type = call.headers.find("content-type");
  call.body_is_bytes = type != call.headers.end() && starts_with(type->second, "application/octet-stream");
  size_t expected = 0;
  if (auto length = call.headers.find("content-length"); length != call.headers.end()) {
    // An unreadable Content-Length parses to 0, which only skips the reserve in read_stream.
    expected = static_cast<size_t>(g_ascii_strtoull(length->second.c_str(), nullptr, 10));
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);  // ours to unref
  // The request is kept alive until the idle callback finishes it and drops this reference.
  g_object_ref(request);

  // Disk and dialog work runs off the main thread; the answer is finished
  // back on it.
  threads_.start([this, request, body, expected, call = std::move(call)]() mutable {
    call.body = read_stream(body, expected);
    if (body) g_object_unref(body);
    Reply reply;
    if (!call.body_is_bytes) {
      // An empty body means no arguments ({}); parse runs with exceptions off, so bad JSON comes
      // back discarded and is answered with an error instead of throwing.
      json args = call.body.empty() ? json::object() : json::parse(call.body, nullptr, false);
      if (args.is_discarded() || !args.is_object()) {
        reply = Reply::error("Couldn\u2019t run " + call.name + ": its arguments aren\u2019t readable.");
      } else {
        call.args = std::move(args);
        // The text is dropped once parsed; byte bodies keep theirs for the command to read.
        call.body.clear();
        reply = commands_->run(call);
      }
    } else {
      reply = commands_->run(call);
    }
    // The reply is handed to the main loop because finish must run on the main thread.
    auto* done = new std::pair<WebKitURISchemeRequest*, Reply>(request, std::move(reply));
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* d = static_cast<std::pair<WebKitURISchemeRequest*, Reply>*>(data);
          finish(d->first, d->second.status, d->second.content_type, std::move(d->second.body));
          g_object_unref(d->first);
          delete d;
          return G_SOURCE_REMOVE;
        },
        done);
  });
}

gboolean App::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer self) {
  auto* app = static_cast<App*>(self);
  // Response and other decisions get WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  // Only navigations inside our own origin are allowed; a new-window request is ignored even for
  // our own address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && starts_with(target, page_prefix)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Nothing leaves our origin inside a window; a web link the user clicked
  // opens in the default browser instead.
  webkit_policy_decision_ignore(decision);
  // Only a click by the user on an http or https link that is_acceptable_link accepts reaches the
  // browser; scripted navigations are dropped silently.
  if (webkit_navigation_action_is_user_gesture(action) && (starts_with(target, "http://") || starts_with(target, "https://")) &&
      is_acceptable_link(target, config::support_mailbox)) {
    open_default(target);
  }
  (void)app;
  return TRUE;
}

// Returning null means no new view is ever made; at most the link opens in the default browser,
// under the same rules as on_decide_policy.
GtkWidget* App::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  if (webkit_navigation_action_is_user_gesture(action) && (starts_with(target, "http://") || starts_with(target, "https://")) &&
      is_acceptable_link(target, config::support_mailbox)) {
    open_default(target);
  }
  return nullptr;
}

gboolean App::on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto* app = static_cast<App*>(self);
  // Places are saved on every close request, even one that is then held.
  if (app->window_places_) app->window_places_->save();
  for (auto& w : app->windows_) {
    if (w->window != widget) continue;
    CloseAction action = app->windows_state_.request_close(w->label, app->windows_.size(), Clock::now());
    // allow returns FALSE so GTK goes on to destroy the window; any other answer keeps it open and
    // is carried out.
    if (action == CloseAction::allow) return FALSE;
    app->carry_out(action, w->label);
    return TRUE;
  }
  // A widget not in windows_ closes normally.
  return FALSE;
}

void App::stop_timers(Window& w) {
  if (w.close_timer) g_source_remove(w.close_timer);
  if (w.show_timer) g_source_remove(w.show_timer);
  // Zeroed so a later call, or a timer that has already run, never removes a source twice.
  w.close_timer = w.show_timer = 0;
}

void App::on_destroy(GtkWidget* widget, gpointer self) {
  auto* app = static_cast<App*>(self);
  for (auto it = app->windows_.begin(); it != app->windows_.end(); ++it) {
    if ((*it)->window != widget) continue;
    // Timers are removed first so no close or show callback fires for this window after it is
    // gone.
    stop_timers(**it);
    app->windows_state_.window_gone((*it)->label);
    // erase invalidates the iterator, hence the break.
    app->windows_.erase(it);
    break;
  }
}

void App::emit(const std::string& event, const json& payload) {
  on_main([&] {
    const std::string script = "window.__tessaryEvent && window.__tessaryEvent(" + json(event).dump(-1, ' ', true) +
                               ", " + payload.dump(-1, ' ', true) + ");";
    for (auto& w : windows_) {
      webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  });
}

void App::carry_out(CloseAction action, const std::string& label) {
  on_main([&] {
    // A window asked to close (from its page, or a quit) keeps the places too.
    if (action != CloseAction::none && window_places_) window_places_->save();
    switch (action) {
      case CloseAction::none:
      case CloseAction::allow:
        break;
      case CloseAction::hold_and_ask: {
        emit("tessary://closing", {{"why", "close"}, {"label", label}});
        Window* w = find_window(label);
        if (!w) break;
        // A page that never answers is closed anyway; the wait belongs to
        // this window only and ends when it answers or goes.
        struct Wait {
          App* app;
          std::string label;
          uint64_t token;
        };
        // At most one close timer per window: an earlier one is removed, and its destroy function
        // frees its Wait.
        if (w->close_timer) g_source_remove(w->close_timer);
        // The new token replaces any earlier one, so only this timer can close the window.
        auto* data = new Wait{this, label, windows_state_.start_close_wait(label)};
        w->close_timer = g_timeout_add_seconds_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(close_wait.count()),
            [](gpointer p) -> gboolean {
              auto* d = static_cast<Wait*>(p);
              Window* target = d->app->find_window(d->label);
              // The source ends by returning REMOVE, so the stored id is cleared to keep
              // stop_timers from removing it again.
              if (target) target->close_timer = 0;
              // The window is destroyed only if its page neither answered (close_ready drops the
              // token) nor went away and was replaced by a window with the same label.
              if (target && d->app->windows_state_.close_wait_current(d->label, d->token)) {
                gtk_widget_destroy(target->window);
              }
              return G_SOURCE_REMOVE;
            },
            data, [](gpointer p) { delete static_cast<Wait*>(p); });
        break;
      }
      case CloseAction::start_quit:
        emit("tessary://closing", {{"why", "quit"}});
        // The quit timer ends the program after close_wait if the pages don't all answer first.
        start_quit_timer();
        break;
      case CloseAction::close_window:
        if (Window* w = find_window(label)) gtk_widget_destroy(w->window);
        break;
      case CloseAction::exit:
        exit_now();
        break;
    }
  });
}

void App::start_quit_timer() {
  // Polls every 250 ms: a quit started at t exits at the first tick at or after t + 8 s, so within
  // about 8.25 s.
  g_timeout_add(
      250,
      [](gpointer self) -> gboolean {
        auto* app = static_cast<App*>(self);
        if (app->windows_state_.tick(Clock::now()) != CloseAction::exit) return G_SOURCE_CONTINUE;
        app->exit_now();
        return G_SOURCE_REMOVE;
      },
      this);
}

// Open dialogs are closed before the windows they belong to.
void App::exit_now() {
  close_open_dialogs();
  while (!windows_.empty()) gtk_widget_destroy(windows_.back()->window);
  // Balances the hold taken in start_up, so the quit can finish.
  g_application_release(G_APPLICATION(app_));
  g_application_quit(G_APPLICATION(app_));
}

void App::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config::product_name);
  webkit_application_info_set_version(info, 1, 0, 1162);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Each automation session gets its web view through on_automation_create_view.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

WebKitWebView* App::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto* app = static_cast<App*>(self);
  Window* main = app->find_window(library_label);
  // Only the library window's view is handed out, and only once; any later request, or one with no
  // library window, gets null.
  if (!main || app->automation_view_given_) return nullptr;
  app->automation_view_given_ = true;
  return main->view;
}

// Host: platform work, always on the main thread.

std::optional<std::vector<std::string>> App::pick_open(const std::string& start_folder) {
  // The dialog is shown on the main thread, parented to the library window when it is open, and
  // done delivers the chosen paths or nothing when it is cancelled.
  return on_main_later<std::optional<std::vector<std::string>>>([&](auto done) {
    Window* main = find_window(library_label);
    show_open_dialog(main ? GTK_WINDOW(main->window) : nullptr, start_folder, std::move(done));
  });
}

std::optional<std::string> App::pick_save(const std::string& name, const std::string& start_folder,
                                          const std::string& filter_name, const std::string& ext) {
  return on_main_later<std::optional<std::string>>([&](auto done) {
    Window* main = find_window(library_label);
    show_save_dialog(main ? GTK_WINDOW(main->window) : nullptr, name, start_folder, filter_name, ext, std::move(done));
  });
}

std::optional<std::string> App::pick_folder(const std::string& start_folder) {
  return on_main_later<std::optional<std::string>>([&](auto done) {
    Window* main = find_window(library_label);
    show_folder_dialog(main ? GTK_WINDOW(main->window) : nullptr, start_folder, std::move(done));
  });
}

std::string App::reveal(const std::string& path) {
  return on_main([&] { return show_in_file_manager(path); });
}

std::string App::open_uri(const std::string& uri) {
  return on_main([&] { return open_default(uri); });
}

void App::set_zoom(const std::string& label, double scale) {
  on_main([&] {
    // An unknown label is ignored here and in set_title.
    if (Window* w = find_window(label)) webkit_web_view_set_zoom_level(w->view, scale);
  });
}

void App::set_title(const std::string& label, const std::string& title) {
  on_main([&] {
    if (Window* w = find_window(label)) gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
  });
}

void App::show_and_focus(Window& w) {
  // The window is shown now, so its fallback show timer is no longer needed.
  if (w.show_timer) g_source_remove(w.show_timer);
  w.show_timer = 0;
  gtk_window_deiconify(GTK_WINDOW(w.window));
  gtk_widget_show_all(w.window);
  // The window is raised only when focus is wanted; later shows always focus.
  if (w.focus) gtk_window_present(GTK_WINDOW(w.window));
  w.focus = true;
}

void App::show_window(const std::string& label) {
  on_main([&] {
    Window* w = find_window(label);
    // A window already visible is left alone, so a late ready signal after the fallback show does
    // nothing.
    if (w && !gtk_widget_get_visible(w->window)) show_and_focus(*w);
  });
}

void App::open_window(const std::string& label, const std::string& setup_json, const std::string& title,
                      bool focus) {
  on_main([&] {
    // Asked twice while the first is still loading: the first is the one.
    if (Window* existing = find_window(label)) {
      existing->focus = true;
      show_and_focus(*existing);
      return;
    }
    size_t book_windows = 0;
    // Counts the book windows open before this one: every label other than the library's.
    for (auto& w : windows_) book_windows += w->label != library_label;
    Window& w = create_window(label, title, setup_json);
    w.focus = focus;
    gtk_window_set_focus_on_map(GTK_WINDOW(w.window), focus);
    gtk_window_set_default_size(GTK_WINDOW(w.window), config::main_width, config::main_height);
    // place returns false without a record; then e.g. with 2 book windows open the step is 56 and
    // the window goes to (96, 96), wrapping back to (40, 40) after 8 windows.
    if (!window_places_->place(GTK_WINDOW(w.window), label, book_windows)) {
      // Each new book window a little below and right of the last.
      const int step = 28 * static_cast<int>(book_windows % 8);
      gtk_window_move(GTK_WINDOW(w.window), 40 + step, 40 + step);
    }
    const std::string entry = std::string(page_prefix) + config::page_entry;
    webkit_web_view_load_uri(w.view, entry.c_str());
    // Hidden until its page says it is ready; a page that never gets that
    // far is shown anyway.
    auto* data = new std::pair<App*, std::string>(this, label);
    // The fallback shows the window after 6 seconds unless show_and_focus has already removed this
    // timer.
    w.show_timer = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, 6,
        [](gpointer p) -> gboolean {
          auto* d = static_cast<std::pair<App*, std::string>*>(p);
          if (Window* target = d->first->find_window(d->second)) {
            target->show_timer = 0;
            if (!gtk_widget_get_visible(target->window)) d->first->show_and_focus(*target);
          }
          return G_SOURCE_REMOVE;
        },
        data, [](gpointer p) { delete static_cast<std::pair<App*, std::string>*>(p); });
  });
}

bool App::focus_window(const std::string& label) {
  // False when no window has this label.
  return on_main([&] {
    Window* w = find_window(label);
    if (!w) return false;
    w->focus = true;
    show_and_focus(*w);
    return true;
  });
}

std::vector<std::string> App::window_labels() {
  return on_main([&] {
    std::vector<std::string> labels;
    // Labels come back in the order their windows were created.
    for (auto& w : windows_) labels.push_back(w->label);
    return labels;
  });
}

}  // namespace tessary::gtk
