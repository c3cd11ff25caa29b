// The system's file and folder pickers. Each calls `done` once, with
// nothing when the user cancels.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessary::gtk {

void show_open_dialog(GtkWindow* parent, const std::string& start_folder,
                      std::function<void(std::optional<std::vector<std::string>>)> done);
void show_save_dialog(GtkWindow* parent, const std::string& name, const std::string& start_folder,
                      const std::string& filter_name, const std::string& ext,
                      std::function<void(std::optional<std::string>)> done);
void show_folder_dialog(GtkWindow* parent, const std::string& start_folder,
                        std::function<void(std::optional<std::string>)> done);

// Answers every dialog still open as cancelled (the program is quitting).
void close_open_dialogs();

}  // namespace tessary::gtk
