/*
 * Hands URIs and paths to the desktop through GIO, returning error text, empty on success.
 * show_in_file_manager first asks the session's file manager over D-Bus to show the item, and
 * falls back to opening the containing folder with open_default.
 */
#include "opener.hpp"

#include <gio/gio.h>

#include "../../core/paths.hpp"

namespace tessary::gtk {

std::string open_default(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  // With no GError, the text says there is no program for it.
  std::string message = "Couldn\u2019t open " + uri + ": " + (error ? error->message : "no program for it");
  g_clear_error(&error);
  return message;
}

std::string show_in_file_manager(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* file_uri = g_file_get_uri(file);
  // The file manager's ShowItems selects the item; without one, open the folder.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus) {
    const char* uris[] = {file_uri, nullptr};
    // Blocks the calling thread for up to 3000 ms, with an empty start-up id.
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    g_object_unref(bus);
    if (result) {
      g_variant_unref(result);
      return {};
    }
  }
  // A directory is opened itself; for a file, its parent folder is opened.
  std::string folder = is_directory(path) ? path : parent_of(path);
  g_autoptr(GFile) dir = g_file_new_for_path(folder.c_str());
  g_autofree char* dir_uri = g_file_get_uri(dir);
  return open_default(dir_uri);
}

}  // namespace tessary::gtk
