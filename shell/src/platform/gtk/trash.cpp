/*
 * Moves a path to the desktop trash with g_file_trash and turns a failure into the GError's
 * message, or "unknown error".
 */
#include "trash.hpp"

#include <gio/gio.h>

namespace tessary::gtk {

std::string move_to_trash(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  gboolean ok = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (ok) return {};
  std::string message = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace tessary::gtk
