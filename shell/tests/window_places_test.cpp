/*
 * Tests place_window, record_window and the places file. place_window chooses the main or the book
 * record and uses the count of book windows already open and the current monitors; the position is
 * kept only when a point near the window's corner lies on a monitor, and the size is always kept.
 * record_window ignores small, minimised or unplaced windows, and for maximised ones it keeps the
 * last normal position and size. The file is read and written as JSON, and a record that isn't
 * valid counts as none.
 */
#include <gtest/gtest.h>

#include "core/window_places.hpp"
#include "test_util.hpp"

using namespace tessary;

TEST(WindowPlaces, PlacementIsAFunctionOfTheRecordAndTheMonitors) {
  const std::vector<Rect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const std::vector<Rect> one{{0, 0, 1920, 1080}};
  WindowPlaces places;
  places.main = Placement{2000, 100, 1000, 700, false};
  places.book = Placement{100, 50, 900, 800, true};
  struct Case {
    const char* what;
    bool book;
    size_t open;
    std::vector<Rect> monitors;
    std::optional<std::pair<int32_t, int32_t>> position;
  } cases[] = {
      {"on the second monitor", false, 0, two, std::make_pair(2000, 100)},
      {"that monitor removed: size only", false, 0, one, std::nullopt},
      {"the first book window", true, 0, one, std::make_pair(100, 50)},
      {"the fourth book window", true, 3, one, std::make_pair(190, 140)},
      {"the tenth book window", true, 9, one, std::make_pair(340, 290)},
      {"no monitors known", true, 0, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto placed = place_window(places, c.book, c.open, c.monitors);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->position, c.position);
    // The width comes from the record even when the position is dropped.
    EXPECT_EQ(placed->w, c.book ? 900u : 1000u);
    EXPECT_EQ(placed->max, c.book);
  }
  // The corner tested is 40 right of and 20 below the window's.
  places.main = Placement{-39, -19, 800, 600, false};
  // -39 + 40 = 1 and -19 + 20 = 1 fall on the monitor, so the position is kept.
  EXPECT_TRUE(place_window(places, false, 0, one)->position);
  places.main = Placement{-41, 0, 800, 600, false};
  // -41 + 40 = -1 lies left of every monitor, so only the size is used.
  EXPECT_FALSE(place_window(places, false, 0, one)->position);
  // With no record for the kind of window asked for, there is no placement at all.
  EXPECT_FALSE(place_window(WindowPlaces{}, true, 2, one));
}

TEST(WindowPlaces, RecordingSkipsSmallAndMinimisedWindowsAndKeepsTheSizeWhenMaximised) {
  WindowPlaces places;
  record_window(places, "main", {false, false, std::make_pair(10, 20), std::make_pair(1200, 800)});
  // Labels starting with "book-" are recorded in the book slot.
  record_window(places, "book-abcdef", {false, false, std::make_pair(30, 40), std::make_pair(900, 700)});
  EXPECT_EQ(places.main, (Placement{10, 20, 1200, 800, false}));
  EXPECT_EQ(places.book, (Placement{30, 40, 900, 700, false}));

  // A width of 150 is too small, a set first flag leaves the record alone, and a missing position
  // is skipped, so main stays as recorded.
  record_window(places, "main", {false, false, std::make_pair(5, 5), std::make_pair(150, 800)});
  record_window(places, "main", {true, false, std::make_pair(0, 0), std::make_pair(1600, 1000)});
  record_window(places, "main", {false, false, std::nullopt, std::make_pair(1600, 1000)});
  EXPECT_EQ(places.main, (Placement{10, 20, 1200, 800, false}));

  // A set second flag marks the record maximised but keeps the earlier position and size.
  record_window(places, "main", {false, true, std::make_pair(0, 0), std::make_pair(1600, 1000)});
  EXPECT_EQ(places.main, (Placement{10, 20, 1200, 800, true}));
  record_window(places, "main", {false, false, std::make_pair(11, 21), std::make_pair(1100, 700)});
  EXPECT_EQ(places.main, (Placement{11, 21, 1100, 700, false}));
}

TEST(WindowPlaces, TheFileRoundTripsAndBadRecordsCountAsNone) {
  scratch::TempDir dir;
  const std::string file = dir / "config/window-places.json";
  WindowPlaces places;
  places.main = Placement{-5, 7, 1440, 900, true};
  ASSERT_TRUE(write_window_places(file, places));
  // Keys are written sorted with a two-space indent, and a missing record is written as null.
  EXPECT_EQ(scratch::read_text(file),
            "{\n  \"book\": null,\n  \"main\": {\n    \"h\": 900,\n    \"max\": true,\n    \"w\": 1440,\n"
            "    \"x\": -5,\n    \"y\": 7\n  }\n}\n");
  WindowPlaces back = read_window_places(file);
  EXPECT_EQ(back.main, places.main);
  EXPECT_FALSE(back.book);

  // A negative width makes main invalid, while book is read and a missing "max" counts as false.
  scratch::write_text(file, R"({"main": {"x": 1, "y": 2, "w": -3, "h": 4}, "book": {"x": 1, "y": 2, "w": 3, "h": 4}})");
  back = read_window_places(file);
  EXPECT_FALSE(back.main);
  EXPECT_EQ(back.book, (Placement{1, 2, 3, 4, false}));
  scratch::write_text(file, "not json");
  EXPECT_FALSE(read_window_places(file).book);
}
