/*
 * Restores and records each window's size and position, converting between the saved physical
 * pixels and GTK's logical pixels by the window's scale factor. place asks place_window for a
 * placement from the records, the window count and the monitors, then applies it. track records on
 * every configure and state change, and save writes the records to the file.
 */
#include "window_places_gtk.hpp"

#include <utility>
#include <vector>

namespace tessary::gtk {

namespace {

// Data shared by both signal handlers of one window. Only the configure-event connection deletes
// it, so it is freed once.
struct Tracked {
  WindowPlacesKeeper* keeper;
  std::string label;
};

// The records are in physical pixels; GTK speaks in logical ones.
int scale_of(GtkWindow* window) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window))); }

std::vector<Rect> monitors_of(GtkWindow* window, int scale) {
  std::vector<Rect> out;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle g{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
    // At scale 2, a 1920x1080 monitor becomes 3840x2160.
    out.push_back({g.x * scale, g.y * scale, g.width * scale, g.height * scale});
  }
  return out;
}

}  // namespace

WindowPlacesKeeper::WindowPlacesKeeper(std::string file) : file_(std::move(file)), places_(read_window_places(file_)) {}

bool WindowPlacesKeeper::place(GtkWindow* window, const std::string& label, size_t book_windows_open) {
  const int scale = scale_of(window);
  // The second argument is true for every label except "main". With no placement, nothing is
  // applied.
  auto placed = place_window(places_, label != "main", book_windows_open, monitors_of(window, scale));
  if (!placed) return false;
  // For example, 2400x1600 at scale 2 gives a 1200x800 logical size.
  gtk_window_set_default_size(window, static_cast<int>(placed->w) / scale, static_cast<int>(placed->h) / scale);
  gtk_window_resize(window, static_cast<int>(placed->w) / scale, static_cast<int>(placed->h) / scale);
  // Without a saved position, the window manager places the window.
  if (placed->position) gtk_window_move(window, placed->position->first / scale, placed->position->second / scale);
  if (placed->max) gtk_window_maximize(window);
  return true;
}

void WindowPlacesKeeper::track(GtkWindow* window, const std::string& label) {
  auto on_change = +[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
    auto* t = static_cast<Tracked*>(data);
    t->keeper->record(GTK_WINDOW(widget), t->label);
    // Returning FALSE lets other handlers see the event too.
    return FALSE;
  };
  auto* tracked = new Tracked{this, label};
  g_signal_connect_data(window, "configure-event", G_CALLBACK(on_change), tracked,
                        [](gpointer data, GClosure*) { delete static_cast<Tracked*>(data); }, GConnectFlags(0));
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_change), tracked);
}

void WindowPlacesKeeper::record(GtkWindow* window, const std::string& label) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A window that is hidden or has no GdkWindow yet is not recorded.
  if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(window))) return;
  const GdkWindowState state = gdk_window_get_state(gdk);
  const int scale = scale_of(window);
  WindowSeen seen;
  seen.minimised = state & GDK_WINDOW_STATE_ICONIFIED;
  // Fullscreen counts as maximised.
  seen.maximised = state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
  int x = 0, y = 0, w = 0, h = 0;
  // The root origin includes the window frame.
  gdk_window_get_root_origin(gdk, &x, &y);
  gtk_window_get_size(window, &w, &h);
  seen.position = std::make_pair(x * scale, y * scale);
  seen.size = std::make_pair(w * scale, h * scale);
  record_window(places_, label, seen);
}

// Writes the records only when called.
void WindowPlacesKeeper::save() const { write_window_places(file_, places_); }

}  // namespace tessary::gtk
