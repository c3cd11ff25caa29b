#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/backups.hpp"
#include "test_util.hpp"

using namespace tessary;

namespace {

// Local times in these tests are Berlin's: summer time, and a clock that
// falls back at 03:00 on 2026-10-25.
struct BerlinTime : ::testing::Test {
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  static int64_t local(int y, int mo, int d, int h, int mi, int s = 0, int dst = -1) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = dst;
    return static_cast<int64_t>(mktime(&tm));
  }
};

BackupCopy copy_at(int64_t time, uint64_t size = 1000, bool named = false, std::string name = "") {
  BackupCopy c;
  c.time = time;
  c.size = size;
  c.named = named;
  c.name = name.empty() ? copy_stem("Book", time, named ? "Kept" : "") : name;
  c.path = "/b/Tessary Backups/Book/" + c.name + ".tessary";
  return c;
}

std::set<std::string> kept_names(const std::vector<BackupCopy>& copies, const std::vector<size_t>& dropped) {
  std::set<std::string> out;
  for (size_t i = 0; i < copies.size(); ++i) {
    if (std::find(dropped.begin(), dropped.end(), i) == dropped.end()) out.insert(copies[i].name);
  }
  return out;
}

void sort_newest_first(std::vector<BackupCopy>& copies) {
  std::stable_sort(copies.begin(), copies.end(), [](const BackupCopy& a, const BackupCopy& b) { return a.time > b.time; });
}

}  // namespace

// Forty days of copies, twice a day, ending five weeks into 2027: the last
// day's copies all stay, then one a day, then one per ISO week, where the
// last days of 2026 and the first three of 2027 are the same week (2026-W53).
TEST_F(BerlinTime, PruningKeepsTheLastDayThenDailyThenWeeklyAcrossTheYearEnd) {
  const int64_t now = local(2027, 2, 5, 12, 0);
  const int64_t day = 86400;
  std::vector<BackupCopy> copies;
  for (int h = 1; h <= 6; ++h) copies.push_back(copy_at(now - h * 3600));
  std::vector<std::pair<int, int>> all;  // (days back, hour)
  for (int d = 1; d <= 40; ++d) {
    const int64_t midnight = local(2027, 2, 5, 0, 0) - d * day;
    copies.push_back(copy_at(midnight + 15 * 3600));
    copies.push_back(copy_at(midnight + 9 * 3600));
  }
  sort_newest_first(copies);
  auto dropped = copies_to_drop(copies, now, 0);

  std::set<std::string> expect;
  for (int h = 1; h <= 6; ++h) expect.insert(copy_stem("Book", now - h * 3600, ""));
  auto at = [&](int y, int mo, int d, int h) { return copy_stem("Book", local(y, mo, d, h, 0), ""); };
  expect.insert(at(2027, 2, 4, 9));  // a day and 3 hours old: the first of its day
  for (int d = 1; d <= 30; ++d) {
    const int64_t midnight = local(2027, 2, 5, 0, 0) - d * day;
    expect.insert(copy_stem("Book", midnight + 15 * 3600, ""));  // the newer copy of each day
  }
  expect.insert(at(2027, 1, 6, 9));    // 2027-W01, thirty days and 3 hours old
  expect.insert(at(2027, 1, 3, 15));   // 2026-W53 (2026-12-28 to 2027-01-03)
  expect.insert(at(2026, 12, 27, 15)); // 2026-W52
  EXPECT_EQ(kept_names(copies, dropped), expect);
  EXPECT_EQ(copies.size() - dropped.size(), expect.size());
}

TEST_F(BerlinTime, TheFiveNewestAndNamedCopiesSurviveAnySizeLimit) {
  const int64_t now = local(2026, 12, 13, 12, 0);
  const int64_t day = 86400;
  struct Case {
    const char* what;
    uint64_t limit;
    std::set<size_t> kept;
  } cases[] = {
      {"a limit below any one copy", 1 << 20, {0, 1, 2, 3, 4, 8}},
      {"no limit", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"room for seven copies", 7u * (3u << 20), {0, 1, 2, 3, 4, 5, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BackupCopy> copies;
    for (int i = 0; i < 8; ++i) copies.push_back(copy_at(now - (i + 1) * day, 3u << 20));
    // A named copy more than a year old, of the same size.
    copies.push_back(copy_at(now - 400 * day, 3u << 20, true));
    auto dropped = copies_to_drop(copies, now, c.limit);
    std::set<size_t> kept;
    for (size_t i = 0; i < copies.size(); ++i) {
      if (std::find(dropped.begin(), dropped.end(), i) == dropped.end()) kept.insert(i);
    }
    EXPECT_EQ(kept, c.kept);
  }
}

TEST_F(BerlinTime, CopyNamesAreReadAfterTheBooksOwnName) {
  struct Case {
    std::string book, name;
    bool named;
    int64_t time;
  } cases[] = {
      {"Story", "Story 2026-12-11 14.05", false, local(2026, 12, 11, 14, 5)},
      {"Story", "Story 2026-12-11 14.05 \xE2\x98\x85 First draft", true, local(2026, 12, 11, 14, 5)},
      // A book whose own name holds the star: its plain copies are not named.
      {"Sun \xE2\x98\x85 Moon", "Sun \xE2\x98\x85 Moon 2026-07-01 09.30", false, local(2026, 7, 1, 9, 30)},
      {"Sun \xE2\x98\x85 Moon", "Sun \xE2\x98\x85 Moon 2026-07-01 09.30 \xE2\x98\x85 Sent", true, local(2026, 7, 1, 9, 30)},
      // Renamed by hand: the 16 characters before the star, else the file's time.
      {"Story", "Old 2026-12-11 14.05 \xE2\x98\x85 x", true, local(2026, 12, 11, 14, 5)},
      {"Story", "Story copy", false, 123456},
      {"Story", "Story 2026-13-11 14.05", false, 123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool named = !c.named;
    EXPECT_EQ(copy_time_of(c.book, c.name, 123456, &named), c.time);
    EXPECT_EQ(named, c.named);
  }
}

// 02:30 on 2026-10-25 happens twice in Berlin. The file's own time tells
// which one a copy was made in, so a copy made after the clock went back is
// neither dated an hour in the future (which would stop autosave copies for
// an hour) nor sorted behind older ones.
TEST_F(BerlinTime, TheHourTheClockFallsBackIsReadByTheFilesOwnTime) {
  const int64_t first = local(2026, 10, 25, 2, 30, 0, 1);
  const int64_t second = local(2026, 10, 25, 2, 30, 0, 0);
  ASSERT_EQ(second - first, 3600);
  bool named = false;
  EXPECT_EQ(copy_time_of("B", "B 2026-10-25 02.30", first + 20, &named), first);
  EXPECT_EQ(copy_time_of("B", "B 2026-10-25 02.30", second + 20, &named), second);

  // On disk: 02.50 made in the first pass, 02.10 in the second (newer).
  scratch::TempDir dir;
  const std::string folder = dir / "Tessary Backups/B";
  const std::string early = folder + "/B 2026-10-25 02.50.tessary", late = folder + "/B 2026-10-25 02.10.tessary";
  scratch::write_text(early, "a");
  scratch::write_text(late, "b");
  const int64_t early_at = local(2026, 10, 25, 2, 50, 5, 1), late_at = local(2026, 10, 25, 2, 10, 5, 0);
  struct utimbuf t1 {static_cast<time_t>(early_at), static_cast<time_t>(early_at)};
  struct utimbuf t2 {static_cast<time_t>(late_at), static_cast<time_t>(late_at)};
  utime(early.c_str(), &t1);
  utime(late.c_str(), &t2);
  auto copies = list_copies(folder);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].path, late);
  EXPECT_EQ(copies[0].time, late_at - 5);
  // Five minutes after the newer copy an autosave still takes none.
  auto taken = take_backup(dir / "B.tessary", "c", "auto", "", 0, late_at + 300, nullptr);
  ASSERT_TRUE(std::holds_alternative<BackupTaken>(taken));
  EXPECT_FALSE(std::get<BackupTaken>(taken).path);
}

TEST_F(BerlinTime, AutosavesMakeOneCopyPerQuarterHourAndASaveMakesOneAtOnce) {
  scratch::TempDir dir;
  const std::string book = dir / "Salt.tessary";
  const std::string folder = dir / "Tessary Backups/Salt";
  const int64_t start = local(2026, 12, 13, 10, 0, 50);
  int copies_made = 0;
  // Autosaves every 2 s for 40 minutes.
  for (int64_t t = start; t < start + 40 * 60; t += 2) {
    auto taken = take_backup(book, "auto " + std::to_string(t), "auto", "", 50u << 20, t, nullptr);
    ASSERT_TRUE(std::holds_alternative<BackupTaken>(taken));
    copies_made += std::get<BackupTaken>(taken).path ? 1 : 0;
  }
  // 10.00, 10.15, 10.30 (each named by its minute).
  EXPECT_EQ(copies_made, 3);
  std::vector<std::string> names;
  for (const auto& c : list_copies(folder)) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Salt 2026-12-13 10.30", "Salt 2026-12-13 10.15", "Salt 2026-12-13 10.00"}));

  // A save 10 s after an autosave copy makes its own copy at once...
  const int64_t auto_at = local(2026, 12, 13, 11, 0, 55);
  ASSERT_TRUE(std::get<BackupTaken>(take_backup(book, "x", "auto", "", 0, auto_at, nullptr)).path);
  auto saved = take_backup(book, "saved", "save", "", 0, auto_at + 10, nullptr);
  ASSERT_TRUE(std::get<BackupTaken>(saved).path);
  EXPECT_EQ(*std::get<BackupTaken>(saved).path, folder + "/Salt 2026-12-13 11.01.tessary");
  // ...and another save in the same minute replaces it.
  auto again = take_backup(book, "saved again", "save", "", 0, auto_at + 40, nullptr);
  EXPECT_EQ(std::get<BackupTaken>(again).path, std::get<BackupTaken>(saved).path);
  EXPECT_EQ(scratch::read_text(folder + "/Salt 2026-12-13 11.01.tessary"), "saved again");
  // A named copy in that minute is a copy of its own, and an autosave with a label is never skipped.
  auto named = take_backup(book, "named", "auto", "Sent to \"editor\"", 0, auto_at + 50, nullptr);
  EXPECT_EQ(*std::get<BackupTaken>(named).path, folder + "/Salt 2026-12-13 11.01 \xE2\x98\x85 Sent to editor.tessary");
  EXPECT_EQ(list_copies(folder).size(), 6u);
}

TEST_F(BerlinTime, PrunedCopiesGoToTheTrashAndThoseThatCantStay) {
  scratch::TempDir dir;
  const std::string folder = dir / "Tessary Backups/Salt";
  const int64_t now = local(2026, 12, 13, 12, 0);
  // Eight old copies of one day: five stay, three are pruned (one refuses).
  for (int i = 0; i < 8; ++i) {
    scratch::write_text(folder + "/" + copy_stem("Salt", now - 3 * 86400 - i * 60, "") + ".tessary", "old");
  }
  std::vector<std::string> trashed;
  auto trash = [&](const std::string& path) -> std::string {
    if (trashed.size() == 1) {
      trashed.push_back("refused");
      return "Permission denied";
    }
    trashed.push_back(path);
    std::filesystem::remove(path);
    return {};
  };
  auto taken = take_backup(dir / "Salt.tessary", "new", "save", "", 0, now, trash);
  ASSERT_TRUE(std::holds_alternative<BackupTaken>(taken));
  EXPECT_EQ(std::get<BackupTaken>(taken).trashed, 2);
  EXPECT_EQ(trashed.size(), 3u);
  EXPECT_EQ(list_copies(folder).size(), 7u);
}

TEST(Backups, LabelsAndLimitsFromHeaders) {
  struct LabelCase {
    std::string in, out;
  } labels[] = {
      {"  Sent  to\teditor ", "Sent to editor"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a b c d e f g h i j"},
      {"x\x01y\xC2\x85z", "x y z"},  // a control character and U+0085
      {"...Draft...", "...Draft..."},
      {"", ""},
      {std::string(70, 'w'), std::string(60, 'w')},
      {"\xC3\xA9" + std::string(70, 'e'), "\xC3\xA9" + std::string(59, 'e')},
  };
  for (const auto& c : labels) EXPECT_EQ(clean_label(c.in), c.out) << c.in;

  const uint64_t mb = 1 << 20;
  struct LimitCase {
    std::optional<std::string> in;
    uint64_t out;
  } limits[] = {
      {std::nullopt, 50 * mb}, {"10", 10 * mb}, {"0", 0}, {"200", 200 * mb}, {"12.9", 12 * mb},
      {"", 50 * mb}, {"-5", 50 * mb}, {"1e9", 50 * mb}, {"ten", 50 * mb},
      // Megabytes × 2^20 would overflow 64 bits: clamped instead.
      {"99999999999999999999999", max_limit_megabytes * mb}, {"17592186044416", max_limit_megabytes * mb},
  };
  for (const auto& c : limits) EXPECT_EQ(limit_bytes_of(c.in), c.out) << c.in.value_or("(none)");
}

TEST(Backups, ListingAFoldersBooksAndTheirCopies) {
  scratch::TempDir dir;
  const std::string backups = dir / "Tessary Backups";
  scratch::write_text(dir / "Here.tessary", "book");
  scratch::write_text(backups + "/Here/Here 2026-12-11 14.05.tessary", "12345");
  scratch::write_text(backups + "/Here/Here 2026-12-12 09.00 \xE2\x98\x85 Sent.tessary", "123");
  scratch::write_text(backups + "/Here/notes.txt", "ignored");
  scratch::write_text(backups + "/Here/.Here 2026-12-13 10.00.tessary.saving", "ignored");
  scratch::write_text(backups + "/Gone/Gone 2026-01-02 03.04.tessary", "1");
  std::filesystem::create_directories(backups + "/Empty");
  scratch::write_text(backups + "/stray.tessary", "not a folder");

  auto listed = list_backups_folder(backups);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].folder, backups + "/Empty");
  EXPECT_TRUE(listed[0].copies.empty());
  EXPECT_EQ(listed[1].book, dir / "Gone.tessary");
  EXPECT_FALSE(listed[1].book_found);
  const BookBackups& here = listed[2];
  EXPECT_TRUE(here.book_found);
  ASSERT_EQ(here.copies.size(), 2u);
  EXPECT_EQ(here.copies[0].name, "Here 2026-12-12 09.00 \xE2\x98\x85 Sent");
  EXPECT_TRUE(here.copies[0].named);
  EXPECT_FALSE(here.copies[1].named);
  EXPECT_EQ(here.size, 8u);
}
