// Window places on GTK: reads what a window's place is as it moves and
// resizes, and puts new windows where the record says.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "../../core/window_places.hpp"

namespace tessary::gtk {

class WindowPlacesKeeper {
 public:
  // `file` is "window-places.json" in the configuration folder.
  explicit WindowPlacesKeeper(std::string file);

  // Gives a new window (not yet shown) its recorded size and place; false
  // when there is no record for its kind.
  bool place(GtkWindow* window, const std::string& label, size_t book_windows_open);
  // Records the window's place whenever it moves, resizes or changes state.
  void track(GtkWindow* window, const std::string& label);
  // Writes the file (when a window is asked to close).
  void save() const;

 private:
  void record(GtkWindow* window, const std::string& label);

  std::string file_;
  WindowPlaces places_;
};

}  // namespace tessary::gtk
