/*
 * Remembers where the main window and book windows were and places new ones there. The JSON file
 * has "main" and "book" keys, each a placement or null. Reading validates every field's range and
 * drops a placement that fails, and writing goes through `safe_write`. `record_window` updates a
 * slot from what a window reports, skipping minimised and too-small windows and keeping the normal
 * size while one is maximised. `place_window` offsets book windows in a cascade and gives a
 * position only when the title bar would fall on a present monitor.
 */
#include "window_places.hpp"

#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "safe_write.hpp"

namespace tessary {

namespace {

using nlohmann::json;

std::optional<Placement> placement_of(const json& v) {
  if (!v.is_object()) return std::nullopt;
  auto int_of = [&](const char* key, int64_t lo, int64_t hi) -> std::optional<int64_t> {
    // A key must hold an integer within range. Floats, strings and out-of-range values make it
    // missing.
    if (!v.contains(key) || !v.at(key).is_number_integer()) return std::nullopt;
    int64_t n = v.at(key).get<int64_t>();
    if (n < lo || n > hi) return std::nullopt;
    return n;
  };
  constexpr int64_t i32_min = std::numeric_limits<int32_t>::min(), i32_max = std::numeric_limits<int32_t>::max();
  constexpr int64_t u32_max = std::numeric_limits<uint32_t>::max();
  auto x = int_of("x", i32_min, i32_max), y = int_of("y", i32_min, i32_max);
  auto w = int_of("w", 0, u32_max), h = int_of("h", 0, u32_max);
  // If any of x, y, w or h is missing, the whole placement is dropped. "max" is optional and
  // defaults to false.
  if (!x || !y || !w || !h) return std::nullopt;
  Placement p{static_cast<int32_t>(*x), static_cast<int32_t>(*y), static_cast<uint32_t>(*w),
              static_cast<uint32_t>(*h), false};
  if (v.contains("max") && v.at("max").is_boolean()) p.max = v.at("max").get<bool>();
  return p;
}

json json_of(const std::optional<Placement>& p) {
  // A missing placement is stored as JSON null, which `placement_of` reads back as nothing.
  if (!p) return nullptr;
  return {{"x", p->x}, {"y", p->y}, {"w", p->w}, {"h", p->h}, {"max", p->max}};
}

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

WindowPlaces read_window_places(const std::string& file) {
  WindowPlaces out;
  std::ifstream in(file);
  if (!in) return out;
  json v = json::parse(in, nullptr, false);
  if (!v.is_object()) return out;
  if (v.contains("main")) out.main = placement_of(v.at("main"));
  if (v.contains("book")) out.book = placement_of(v.at("book"));
  return out;
}

bool write_window_places(const std::string& file, const WindowPlaces& places) {
  json v = {{"main", json_of(places.main)}, {"book", json_of(places.book)}};
  // Success means `safe_write` returned `std::monostate`, not an error.
  return std::holds_alternative<std::monostate>(safe_write(file, v.dump(2) + "\n"));
}

void record_window(WindowPlaces& places, const std::string& label, const WindowSeen& seen) {
  // Any label other than "main" updates the book slot.
  std::optional<Placement>& slot = label == "main" ? places.main : places.book;
  // A minimised window says nothing useful about where it sits, so the recorded slot stays
  // unchanged.
  if (seen.minimised) return;
  if (seen.maximised) {
    // The size to come back to when it is no longer maximised stays.
    if (slot) {
      // An existing slot only gains `max`, so its normal size survives for when the window is
      // restored.
      slot->max = true;
    } else if (seen.position && seen.size && seen.size->first >= smallest_recorded &&
               seen.size->second >= smallest_recorded) {
      slot = Placement{seen.position->first, seen.position->second, static_cast<uint32_t>(seen.size->first),
                       static_cast<uint32_t>(seen.size->second), true};
    }
    return;
  }
  if (!seen.position || !seen.size) return;
  // Sizes under `smallest_recorded` in either direction are not recorded.
  if (seen.size->first < smallest_recorded || seen.size->second < smallest_recorded) return;
  slot = Placement{seen.position->first, seen.position->second, static_cast<uint32_t>(seen.size->first),
                   static_cast<uint32_t>(seen.size->second), false};
}

std::optional<PlaceWindow> place_window(const WindowPlaces& places, bool book_window, size_t book_windows_open,
                                        const std::vector<Rect>& monitors) {
  const std::optional<Placement>& rec = book_window ? places.book : places.main;
  if (!rec) return std::nullopt;
  // A book window moves by `cascade_step` for each one already open, up to `cascade_max`. With two
  // open, it shifts by 2 × `cascade_step` in both x and y.
  int64_t shift = book_window ? static_cast<int64_t>(std::min(book_windows_open, cascade_max)) * cascade_step : 0;
  int64_t x = int64_t{rec->x} + shift, y = int64_t{rec->y} + shift;
  PlaceWindow out;
  out.w = rec->w;
  out.h = rec->h;
  out.max = rec->max;
  // The title bar's corner must land on a monitor that is there now.
  const int64_t px = x + 40, py = y + 20;
  for (const Rect& m : monitors) {
    if (px >= m.x && px < int64_t{m.x} + m.w && py >= m.y && py < int64_t{m.y} + m.h) {
      // The shift is added in 64 bits, so the result is clamped back into int32 range.
      out.position = std::make_pair(clamp32(x), clamp32(y));
      break;
    }
  }
  return out;
}

}  // namespace tessary
