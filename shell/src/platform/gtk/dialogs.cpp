/*
 * Shows GTK native file choosers and hands each answer to a callback. `make` builds a modal
 * chooser. `run` keeps the callback in heap state that is freed along with the signal connection,
 * and records the dialog in open_dialogs. The response handler acts only for a dialog still in
 * that list: it removes the dialog, calls the answer function and unrefs the dialog.
 * `close_open_dialogs` hides each listed dialog and emits a cancel, so every pending callback gets
 * nothing. All of this runs on the main thread.
 */
#include "dialogs.hpp"

#include <algorithm>
#include <vector>

#include "../../core/paths.hpp"

namespace tessary::gtk {

namespace {

// The patterns of the open dialog's "Books" filter, each matched in any case.
const char* const book_extensions[] = {"tessary", "json", "vellum", "scriv", "zip",  "epub", "docx", "odt",
                                       "rtf",     "md",   "markdown", "txt", "text", "html", "htm",  "xhtml"};

// GTK patterns are case-sensitive: "*.[tT][eE]…" matches any case.
std::string any_case_pattern(const std::string& ext) {
  // For example, "md" gives "*.[mM][dD]"; characters that are not letters are copied as they are.
  std::string pattern = "*.";
  for (char c : ext) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += g_ascii_tolower(c);
      pattern += g_ascii_toupper(c);
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// The dialogs shown and not yet answered (main thread only).
std::vector<GtkNativeDialog*> open_dialogs;

// No title and no button labels are passed, so GTK uses its defaults. The reference returned here
// is dropped by run's handler once the dialog is answered.
GtkFileChooserNative* make(GtkWindow* parent, GtkFileChooserAction action, const std::string& start_folder) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The folder was checked on the command thread: a stat here could hang
  // the main loop on a dead mount.
  if (!start_folder.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start_folder.c_str());
  }
  return dialog;
}

template <typename Done>
void run(GtkFileChooserNative* dialog, Done done,
         std::function<void(GtkFileChooser*, gint, Done&)> answer) {
  struct State {
    Done done;
    std::function<void(GtkFileChooser*, gint, Done&)> answer;
  };
  // State lives as long as the signal connection; the destroy notify deletes it.
  auto* state = new State{std::move(done), std::move(answer)};
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        auto it = std::find(open_dialogs.begin(), open_dialogs.end(), d);
        // A second response for the same dialog, such as a real one after close_open_dialogs'
        // cancel, finds it already removed, so `done` is called once.
        if (it == open_dialogs.end()) return;  // answered already
        open_dialogs.erase(it);
        auto* s = static_cast<State*>(data);
        s->answer(GTK_FILE_CHOOSER(d), response, s->done);
        // Drops the reference from gtk_file_chooser_native_new. When that is the last one,
        // finalising the dialog disconnects the handler and frees State.
        g_object_unref(d);
      }),
      state, [](gpointer data, GClosure*) { delete static_cast<State*>(data); }, GConnectFlags(0));
  // Listed before it is shown, so close_open_dialogs can reach it from then on.
  open_dialogs.push_back(GTK_NATIVE_DIALOG(dialog));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

using PathDone = std::function<void(std::optional<std::string>)>;

// The answer of a dialog that picks one file or folder.
void one_path(GtkFileChooser* chooser, gint response, PathDone& finish) {
  // A path is read only on accept; a cancel or a closed window gives nullopt.
  g_autofree char* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr;
  if (path) finish(std::string(path));
  else finish(std::nullopt);
}

}  // namespace

void close_open_dialogs() {
  // Copied, because each emitted response erases its dialog from open_dialogs during the loop.
  std::vector<GtkNativeDialog*> still = open_dialogs;
  for (GtkNativeDialog* d : still) {
    gtk_native_dialog_hide(d);
    // Runs the handler above, whose answer function sees a response other than accept and passes
    // nullopt.
    g_signal_emit_by_name(d, "response", GTK_RESPONSE_CANCEL);
  }
}

void show_open_dialog(GtkWindow* parent, const std::string& start_folder,
                      std::function<void(std::optional<std::vector<std::string>>)> done) {
  GtkFileChooserNative* dialog = make(parent, GTK_FILE_CHOOSER_ACTION_OPEN, start_folder);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "Books");
  for (const char* ext : book_extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  run<std::function<void(std::optional<std::vector<std::string>>)>>(
      dialog, std::move(done), [](GtkFileChooser* chooser, gint response, auto& finish) {
        if (response != GTK_RESPONSE_ACCEPT) return finish(std::nullopt);
        std::vector<std::string> paths;
        // The list and its strings belong to the caller; they are copied into paths, then freed.
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* n = names; n; n = n->next) paths.emplace_back(static_cast<char*>(n->data));
        g_slist_free_full(names, g_free);
        finish(paths);
      });
}

void show_save_dialog(GtkWindow* parent, const std::string& name, const std::string& start_folder,
                      const std::string& filter_name, const std::string& ext,
                      std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* dialog = make(parent, GTK_FILE_CHOOSER_ACTION_SAVE, start_folder);
  // GTK asks before a chosen existing file is replaced.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  // With no extension no filter is added, and every file is shown.
  if (!ext.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, filter_name.c_str());
    gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  }
  run<PathDone>(dialog, std::move(done), one_path);
}

void show_folder_dialog(GtkWindow* parent, const std::string& start_folder,
                        std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* dialog = make(parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, start_folder);
  // The same one_path answer serves both the save and the folder dialog.
  run<PathDone>(dialog, std::move(done), one_path);
}

}  // namespace tessary::gtk
