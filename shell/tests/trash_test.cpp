// The Trash commands against GIO's real freedesktop Trash, in a data folder
// of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>

#include "core/commands.hpp"
#include "platform/gtk/trash.hpp"
#include "test_util.hpp"

using namespace tessary;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// GLib reads XDG_DATA_HOME once per process, so every test here shares one.
const std::string& data_home() {
  // Runs once: makes a folder, points XDG_DATA_HOME at it and registers its removal at exit.
  static const std::string dir = [] {
    std::string pattern = (fs::temp_directory_path() / "tessary-trash-XXXXXX").string();
    std::string made = mkdtemp(pattern.data());
    // The fixture's first member calls data_home(), so this runs before any command reaches GIO.
    setenv("XDG_DATA_HOME", made.c_str(), 1);
    // atexit takes a plain function, so the lambda captures nothing and reads the folder back from
    // the environment.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(getenv("XDG_DATA_HOME"), ec);
    });
    return made;
  }();
  return dir;
}

// Counts the entries in a folder; a missing folder gives 0, because the error stops the loop.
int listing_count(const std::string& folder) {
  int n = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// Answers every file dialog as cancelled and does nothing for window actions, except pick_folder,
// which records where it was asked to start and returns folder_answer; folder_start begins as (not
// asked) so that an empty start can be told apart from no call at all.
struct QuietHost : Host {
  std::optional<std::string> folder_answer;
  std::string folder_start = "(not asked)";
  std::optional<std::vector<std::string>> pick_open(const std::string&) override { return std::nullopt; }
  std::optional<std::string> pick_save(const std::string&, const std::string&, const std::string&,
                                       const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> pick_folder(const std::string& start) override {
    folder_start = start;
    return folder_answer;
  }
  std::string reveal(const std::string&) override { return {}; }
  std::string open_uri(const std::string&) override { return {}; }
  void set_zoom(const std::string&, double) override {}
  void set_title(const std::string&, const std::string&) override {}
  void show_window(const std::string&) override {}
  bool focus_window(const std::string&) override { return false; }
  std::vector<std::string> window_labels() override { return {"main"}; }
  void open_window(const std::string&, const std::string&, const std::string&, bool) override {}
  void carry_out(CloseAction, const std::string&) override {}
};

struct TrashCommands : ::testing::Test {
  // Declared first, so the trash data folder and its environment variable exist before the other
  // members are built.
  std::string trash_home = data_home();
  scratch::TempDir home;
  bool made = fs::create_directories(home / "Documents/Tessary Books");
  Places places{home / "config", home / "Documents", home.path()};
  Files files{places, home / "config/files-you-chose.json"};
  WindowsState windows;
  QuietHost host;
  Commands commands{files, places, windows, host};
  std::string books = home / "Documents/Tessary Books";
  std::string copies = books + "/Tessary Backups/Story";

  void SetUp() override {
    files.load();
    // Puts the real GIO trash behind the commands, so trashed items land under trash_home/Trash.
    commands.set_trash(gtk::move_to_trash);
  }
  Reply call(const std::string& name, json args) {
    Call c;
    c.name = name;
    c.args = std::move(args);
    return commands.run(c);
  }
  // fl_write takes the bytes as its body, and the path, backup reason, label and limit as headers;
  // the label is percent-encoded, as First%20draft below shows.
  Reply write(const std::string& path, const std::string& bytes, const std::string& reason, const std::string& label = "") {
    Call c;
    c.name = "fl_write";
    c.body = bytes;
    c.body_is_bytes = true;
    c.headers = {{"x-path", path}, {"x-backup", reason}, {"x-label", label}, {"x-limit", "50"}};
    return commands.run(c);
  }
  // The original paths recorded in the Trash's .trashinfo files.
  std::set<std::string> in_trash() {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(trash_home + "/Trash/info", ec)) {
      std::string info = scratch::read_text(e.path().string());
      auto at = info.find("Path=");
      if (at == std::string::npos) continue;
      // Takes the text after Path= up to the end of that line.
      std::string path = info.substr(at + 5, info.find('\n', at) - at - 5);
      // The path is written URI-escaped.
      std::string plain;
      for (size_t i = 0; i < path.size(); ++i) {
        // Each %XX becomes one byte; the check needs two characters after the %.
        if (path[i] == '%' && i + 2 < path.size()) {
          plain.push_back(static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16)));
          i += 2;
        } else {
          plain.push_back(path[i]);
        }
      }
      out.insert(plain);
    }
    return out;
  }
};

}  // namespace

TEST_F(TrashCommands, MovesInOrderAndStopsAtTheFirstPathThatIsNotACopy) {
  const std::string a = copies + "/Story 2026-12-11 14.05.tessary", b = copies + "/Story 2026-12-12 09.00.tessary",
                    d = copies + "/Story 2026-12-13 10.00.tessary", book = books + "/Story.tessary";
  for (const auto& p : {a, b, d, book}) scratch::write_text(p, "x");
  // Paths are handled in the order given, and the first one that isn't a copy stops the run: a and
  // b are trashed, the book gives 400, and d is never reached.
  Reply r = call("fl_trash", {{"paths", {a, b, book, d}}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "Only backup copies can be removed here: " + book);
  EXPECT_FALSE(scratch::exists(a));
  EXPECT_FALSE(scratch::exists(b));
  EXPECT_TRUE(scratch::exists(book));
  EXPECT_TRUE(scratch::exists(d));
  auto trashed = in_trash();
  EXPECT_TRUE(trashed.count(a) && trashed.count(b));
  EXPECT_FALSE(trashed.count(d) || trashed.count(book));

  // A whole backups folder for one book is also accepted.
  r = call("fl_trash", {{"paths", {copies}}});
  EXPECT_EQ(r.body, "1");
  EXPECT_FALSE(scratch::exists(copies));
  EXPECT_TRUE(in_trash().count(copies));
}

TEST_F(TrashCommands, PathsAreNormalisedBeforeTheirNamesAreLookedAt) {
  scratch::write_text(copies + "/Story 2026-12-11 14.05.tessary", "x");
  scratch::write_text(copies + "/Odd.tessary/inside.tessary", "x");
  scratch::write_text(books + "/Story.tessary", "book");
  struct Case {
    std::string path, message;
  } cases[] = {
      {books + "/Tessary Backups/..", "Only backup copies can be removed here: " + books + "/Tessary Backups/.."},
      {copies + "/..", "Only backup copies can be removed here: " + copies + "/.."},
      {copies + "/../Story/../../Story.tessary",
       "Only backup copies can be removed here: " + copies + "/../Story/../../Story.tessary"},
      {books + "/Tessary Backups", "Only backup copies can be removed here: " + books + "/Tessary Backups"},
      {"Tessary Backups/Story", "Not a full path"},
      // Named like a copy, but a folder: not a copy.
      {copies + "/Odd.tessary", "Only backup copies can be removed here: " + copies + "/Odd.tessary"},
      {copies + "/Missing.tessary", "Couldn\u2019t move " + copies + "/Missing.tessary to the Trash: "},
  };
  // Each path is normalised first: Tessary Backups/.. is the books folder itself and
  // copies/../Story/../../Story.tessary is the book, so both are refused although their text looks
  // like copies; a relative path is refused outright, and so is a folder named like a copy.
  for (const Case& c : cases) {
    Reply r = call("fl_trash", {{"paths", {c.path}}});
    EXPECT_EQ(r.status, 400) << c.path;
    // Only the start is compared, because a failed trash ends with the system's own words.
    EXPECT_EQ(r.body.substr(0, c.message.size()), c.message) << c.path;
  }
  EXPECT_EQ(scratch::read_text(books + "/Story.tessary"), "book");
  EXPECT_TRUE(scratch::exists(copies + "/Story 2026-12-11 14.05.tessary"));
}

TEST_F(TrashCommands, WritesKeepCopiesThatTheListingShowsAndOnlyBesideBooksInScope) {
  const std::string book = books + "/Story.tessary";
  Reply r = write(book, "one", "save");
  ASSERT_EQ(r.status, 200) << r.body;
  json answer = json::parse(r.body);
  ASSERT_TRUE(answer["backup"].is_string());
  // The first save keeps a copy in the book's backups folder, and the copy's name starts with the
  // book's.
  EXPECT_EQ(answer["backup"].get<std::string>().rfind(copies + "/Story ", 0), 0u);
  r = write(book, "two", "save", "First%20draft");
  answer = json::parse(r.body);
  // A label ends the copy's name, after a marker character and a space.
  EXPECT_NE(answer["backup"].get<std::string>().find(" \xE2\x98\x85 First draft.tessary"), std::string::npos);
  // An autosave right after takes none; a write without a reason neither.
  EXPECT_TRUE(json::parse(write(book, "three", "auto").body)["backup"].is_null());
  EXPECT_TRUE(json::parse(write(book, "four", "none").body)["backup"].is_null());

  // A book elsewhere that the user never chose is not looked beside.
  const std::string stranger = home / "Secret/Diary.tessary";
  scratch::write_text(home / "Secret/Tessary Backups/Diary/Diary 2026-01-01 10.00.tessary", "private");
  // The stranger's copies exist, but the book is neither in the books folder nor chosen, so only
  // the first book's entry comes back.
  r = call("fl_backups", {{"books", {book, stranger}}});
  ASSERT_EQ(r.status, 200) << r.body;
  json listed = json::parse(r.body);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["folder"], copies);
  EXPECT_EQ(listed[0]["book"], book);
  EXPECT_EQ(listed[0]["book_found"], true);
  EXPECT_EQ(listed[0]["copies"].size(), 2u);
  // The two copies hold "one" and "two": 3 + 3 = 6 bytes.
  EXPECT_EQ(listed[0]["size"], 6);

  files.choose(stranger);
  listed = json::parse(call("fl_backups", {{"books", {book, stranger}}}).body);
  ASSERT_EQ(listed.size(), 2u);
  // Once chosen, the stranger is listed, with book_found false because Diary.tessary was never
  // written.
  EXPECT_EQ(listed[1]["book_found"], false);
}

TEST_F(TrashCommands, ChoosingTheBooksFolderAndMovingABookThere) {
  const std::string cloud = home / "Cloud";
  fs::create_directories(cloud + "/Tessary Backups");
  host.folder_answer = cloud + "/Tessary Backups";
  Reply r = call("fl_choose_books_folder", {{"reset", false}});
  // A folder named Tessary Backups is refused, and the dialog started in the current books folder.
  EXPECT_EQ(r.body, "That\u2019s a backups folder: choose the folder the books should go in.");
  EXPECT_EQ(host.folder_start, books);

  host.folder_answer = cloud + "/./";
  r = call("fl_choose_books_folder", {{"reset", false}});
  // cloud/./ is normalised to cloud before it is kept in books-folder.json as a JSON string.
  EXPECT_EQ(json::parse(r.body), cloud);
  EXPECT_EQ(json::parse(scratch::read_text(home / "config/books-folder.json")), cloud);
  EXPECT_EQ(places.current_folder(), cloud);

  // A book in the old folder moves, with its copies, into the new one.
  const std::string book = books + "/Story.tessary";
  ASSERT_EQ(write(book, "the book", "save").status, 200);
  scratch::write_text(cloud + "/Story.tessary", "someone else");
  r = call("fl_move_book", {{"path", book}});
  ASSERT_EQ(r.status, 200) << r.body;
  // Story.tessary is taken in cloud, so the book arrives as Story 2, and the one copy from its
  // save follows into Tessary Backups/Story 2.
  EXPECT_EQ(json::parse(r.body), cloud + "/Story 2.tessary");
  EXPECT_FALSE(scratch::exists(book));
  EXPECT_TRUE(in_trash().count(book));
  EXPECT_EQ(listing_count(cloud + "/Tessary Backups/Story 2"), 1);
  // Its new path is the author's now.
  EXPECT_EQ(write(cloud + "/Story 2.tessary", "more", "none").status, 200);
  // A book outside scope is refused with out_of_scope_prefix placed before the path.
  EXPECT_EQ(call("fl_move_book", {{"path", home / "Elsewhere/X.tessary"}}).body,
            std::string(out_of_scope_prefix) + (home / "Elsewhere/X.tessary"));

  // The chosen folder gone (a drive removed): new books go to the default.
  fs::rename(cloud, home / "Cloud-away");
  // With cloud gone, the reply marks it unreachable, gives the default folder as the path and
  // still names cloud as the chosen folder.
  json info = json::parse(call("fl_books_folder", json::object()).body);
  EXPECT_EQ(info["reachable"], false);
  EXPECT_EQ(info["path"], books);
  EXPECT_EQ(info["chosen"], cloud);

  r = call("fl_choose_books_folder", {{"reset", true}});
  EXPECT_EQ(json::parse(r.body), books);
  // Resetting deletes the settings file and answers with the default folder; choosing the default
  // by hand afterwards writes no file either.
  EXPECT_FALSE(scratch::exists(home / "config/books-folder.json"));
  host.folder_answer = books;
  call("fl_choose_books_folder", {{"reset", false}});
  EXPECT_FALSE(scratch::exists(home / "config/books-folder.json"));
}

TEST(BooksFolderChoice, AChoiceThatCantBeKeptSaysWhyInTheSystemsWords) {
  scratch::TempDir dir;
  scratch::write_text(dir / "blocked", "a file where the settings folder would be");
  // The settings folder would sit under a regular file, so it can't be made.
  Places places{dir / "blocked/config", "", dir.path()};
  // choose returns the system's error text and keeps nothing.
  EXPECT_EQ(places.choose(dir / "Cloud"), "Not a directory");
  EXPECT_FALSE(places.chosen_folder());
}

// Whether the start folder exists is found out on the command thread, so
// the dialog (on the main thread) never looks at a folder that may hang.
TEST_F(TrashCommands, TheFolderDialogStartsOnlyInAFolderThatWasFoundHere) {
  fs::remove_all(books);
  host.folder_answer.reset();
  // With the books folder gone, the dialog is given an empty start, and a cancelled dialog answers
  // null.
  EXPECT_EQ(call("fl_choose_books_folder", {{"reset", false}}).body, "null");
  EXPECT_EQ(host.folder_start, "");
  fs::create_directories(books);
  // Arguments without reset are accepted, and the dialog now starts in the recreated folder.
  call("fl_choose_books_folder", json::object());
  EXPECT_EQ(host.folder_start, books);
}
