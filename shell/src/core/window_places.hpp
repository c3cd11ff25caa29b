// Where the library window and the book windows were: recorded while they
// move and resize, kept in "window-places.json", and applied to new windows
// (book windows cascaded), only onto a monitor that is there now.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

struct Placement {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t w = 0;  // content size, physical pixels
  uint32_t h = 0;
  bool max = false;
  bool operator==(const Placement&) const = default;
};

struct WindowPlaces {
  std::optional<Placement> main;
  std::optional<Placement> book;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// What the platform could read of a window at one moment.
struct WindowSeen {
  bool minimised = false;
  bool maximised = false;
  std::optional<std::pair<int, int>> position;  // outer frame
  std::optional<std::pair<int, int>> size;      // content
};

// How to place a new window: the size always, the position only when it
// lands on a monitor, and whether to maximise.
struct PlaceWindow {
  uint32_t w = 0;
  uint32_t h = 0;
  std::optional<std::pair<int32_t, int32_t>> position;
  bool max = false;
};

inline constexpr int cascade_step = 30;
inline constexpr size_t cascade_max = 8;
inline constexpr int smallest_recorded = 200;

// Reads the file; anything unreadable counts as no record.
WindowPlaces read_window_places(const std::string& file);
// Writes it (its folder made first); false when that failed.
bool write_window_places(const std::string& file, const WindowPlaces& places);

// Records what was seen of the window labelled `label` ("main" or a book
// window) into `places`.
void record_window(WindowPlaces& places, const std::string& label, const WindowSeen& seen);

// The placement of a new window: `book_windows_open` are the book windows
// already open (the cascade); nothing without a record.
std::optional<PlaceWindow> place_window(const WindowPlaces& places, bool book_window, size_t book_windows_open,
                                        const std::vector<Rect>& monitors);

}  // namespace tessary
