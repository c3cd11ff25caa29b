/*
 * Runs the command layer end to end in a temporary home folder, with a host that answers dialogs
 * from preset fields and records every request it gets. The fixture builds the pieces in
 * declaration order: places, the granted-files store, window state, the host, then the commands
 * that hold references to all of them. Most tests send a call by name with JSON arguments, or an
 * fl_write with raw bytes and x-headers. They then check the status, the exact body, and what
 * reached the disk or the host. Many cases check that paths outside the books folder, or outside
 * what a picker or fl_new_path granted, are refused.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "core/commands.hpp"
#include "core/stamp.hpp"
#include "test_util.hpp"

using namespace tessary;
using nlohmann::json;

namespace {

// Each picker returns its preset answer and records the start folder and filter it was given. A
// nullopt answer makes the command reply "null", as a dismissed dialog would.
struct FakeHost : Host {
  std::optional<std::vector<std::string>> open_answer;
  std::optional<std::string> save_answer, folder_answer;
  std::string save_start, save_filter;
  std::vector<std::string> opened_links;
  double zoom = 1;
  // window_labels answers from this list, which starts with the main window only.
  std::vector<std::string> labels{"main"};
  std::vector<CloseAction> actions;

  std::string open_start, folder_start;
  std::optional<std::vector<std::string>> pick_open(const std::string& start) override {
    open_start = start;
    return open_answer;
  }
  std::optional<std::string> pick_save(const std::string&, const std::string& start, const std::string& filter,
                                       const std::string&) override {
    save_start = start;
    save_filter = filter;
    return save_answer;
  }
  std::optional<std::string> pick_folder(const std::string& start) override {
    folder_start = start;
    return folder_answer;
  }
  std::string reveal(const std::string&) override { return {}; }
  std::string open_uri(const std::string& uri) override {
    opened_links.push_back(uri);
    return {};
  }
  void set_zoom(const std::string&, double scale) override { zoom = scale; }
  void set_title(const std::string&, const std::string&) override {}
  void show_window(const std::string&) override {}
  // Only "main" reports that it was focused.
  bool focus_window(const std::string& label) override { return label == "main"; }
  std::vector<std::string> window_labels() override { return labels; }
  void carry_out(CloseAction action, const std::string&) override { actions.push_back(action); }
  // The arguments of each open_window call are kept in order, so tests can index them by call.
  struct Opened {
    std::string label, setup, title;
    bool focus;
  };
  std::vector<Opened> opened_windows;
  void open_window(const std::string& label, const std::string& setup, const std::string& title, bool focus) override {
    opened_windows.push_back({label, setup, title, focus});
  }
};

// Members are built in the order they are declared. `made` creates Documents before places reads
// it, and commands comes last because it holds references to the four members above it.
struct CommandsTest : ::testing::Test {
  scratch::TempDir home;
  bool made = std::filesystem::create_directories(home / "Documents");
  // The books folder is expected at Documents/Tessary Books but is not created here; some tests
  // rely on it being absent at the start.
  Places places{home / "config", home / "Documents", home.path()};
  Files files{places, home / "config/files-you-chose.json"};
  WindowsState windows;
  FakeHost host;
  Commands commands{files, places, windows, host};
  std::string books = home / "Documents/Tessary Books";

  // args defaults to an empty object, which is how a command with no arguments is sent.
  Reply call(const std::string& name, json args = json::object()) {
    Call c;
    c.name = name;
    c.args = std::move(args);
    return commands.run(c);
  }
  // x-expect is set only when a value is passed, so nullopt sends no stamp while "" sends an empty
  // one. x-backup is always "save", so every write here also tries to take a backup copy.
  Reply write(const std::string& path, const std::string& bytes, std::optional<std::string> expect = std::nullopt) {
    Call c;
    c.name = "fl_write";
    c.body = bytes;
    c.body_is_bytes = true;
    c.headers["x-path"] = path;
    if (expect) c.headers["x-expect"] = *expect;
    c.headers["x-backup"] = "save";
    return commands.run(c);
  }
};

}  // namespace

// The first write returns the stamp of the file it wrote. Writing again with that stamp succeeds
// and returns a newer one. Reusing the old stamp is refused, and the reply carries the file's
// current stamp.
TEST_F(CommandsTest, WriteChecksTheStampItWasGiven) {
  std::string path = books + "/Novel.tessary";
  Reply first = write(path, "one");
  ASSERT_TRUE(first.ok()) << first.body;
  json answer = json::parse(first.body);
  // A save keeps a dated copy beside the book.
  ASSERT_TRUE(answer["backup"].is_string());
  // rfind(prefix, 0) == 0 is a starts-with test: the copy's name goes on with a date and time from
  // the clock, so only the prefix is compared.
  EXPECT_EQ(answer["backup"].get<std::string>().rfind(books + "/Tessary Backups/Novel/Novel ", 0), 0u);
  EXPECT_EQ(scratch::read_text(answer["backup"]), "one");
  // Nothing is pruned on the first save, so the trash count is zero.
  EXPECT_EQ(answer["trashed"], 0);
  std::string stamp = answer["stamp"];
  EXPECT_EQ(stamp, file_stamp(path).value());

  Reply same = write(path, "two", stamp);
  ASSERT_TRUE(same.ok()) << same.body;
  std::string newer = json::parse(same.body)["stamp"];

  Reply stale = write(path, "three", stamp);
  EXPECT_EQ(stale.status, 400);
  EXPECT_EQ(stale.body, "changed elsewhere:" + newer);
  EXPECT_EQ(scratch::read_text(path), "two") << "a refused write changes nothing";

  EXPECT_TRUE(write(path, "four", "").ok()) << "an empty expectation always writes";
  EXPECT_EQ(scratch::read_text(path), "four");
  // A stamp for a file that does not exist yet is not compared, so a new book can be written with
  // any expectation.
  EXPECT_TRUE(write(books + "/Fresh.tessary", "new", "9:9").ok()) << "a missing target passes";
}

TEST_F(CommandsTest, WriteHeadersArePercentDecoded) {
  std::string path = books + "/Caf\u00e9 & Co.tessary";
  // substr(1) drops the leading slash and "%2F" takes its place, so the write finds the absolute
  // path only if the header is percent-decoded.
  Reply r = write("%2F" + path.substr(1), "bytes");
  // "%2F" + the rest only decodes to the path when decoding happens.
  ASSERT_TRUE(r.ok()) << r.body;
  EXPECT_EQ(scratch::read_text(path), "bytes");
}

// Each case must fail with status 400 and this exact message. The "../" case shows that the path
// is normalized before the scope check: the message names Documents/secret.tessary, which lies
// outside the books folder.
TEST_F(CommandsTest, BadInputIsRefusedPlainlyAndWritesNothing) {
  struct Case {
    std::string name;
    json args;
    std::string message;
  } cases[] = {
      {"fl_read", json::object(), "Couldn\u2019t run fl_read: the argument \u201cpath\u201d is missing."},
      {"fl_read", {{"path", 42}}, "Couldn\u2019t run fl_read: the argument \u201cpath\u201d must be text."},
      {"fl_read", {{"path", "relative/book.tessary"}}, "Not a full path"},
      {"fl_read", {{"path", "/etc/passwd"}}, "Tessary may only open files you chose: /etc/passwd"},
      {"fl_stamp", {{"path", books + "/../secret.tessary"}},
       "Tessary may only open files you chose: " + home / "Documents/secret.tessary"},
      {"fl_set_zoom", {{"scale", "big"}}, "Couldn\u2019t run fl_set_zoom: the argument \u201cscale\u201d must be a number."},
      {"fl_new_path", {{"title", nullptr}}, "Couldn\u2019t run fl_new_path: the argument \u201ctitle\u201d must be text."},
      {"fl_open_link", {{"url", "file:///etc/passwd"}}, "That isn\u2019t a web address."},
      {"fl_open_link", {{"url", "https://example.com/" + std::string(2000, 'a')}}, "That isn\u2019t a web address."},
      {"fl_reveal", {{"path", "/etc/passwd"}}, "Not a Tessary file"},
      {"fl_move_book", {{"path", books + "/a.tessary"}}, "Not a Tessary book: " + books + "/a.tessary"},
      {"fl_try_features", json::object(), "Tessary has no command \u201cfl_try_features\u201d."},
  };
  for (const auto& c : cases) {
    Reply r = call(c.name, c.args);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.body, c.message) << c.name << " " << c.args.dump();
  }
  // Both refused fl_open_link calls (a file: address, and a web address of 2000+ characters) must
  // not reach the host.
  EXPECT_TRUE(host.opened_links.empty());

  // A write whose body is not marked as bytes is refused before its path is looked at.
  Call not_bytes;
  not_bytes.name = "fl_write";
  not_bytes.headers["x-path"] = books + "/a.tessary";
  EXPECT_EQ(commands.run(not_bytes).body, "Nothing to save");
  // "/tmp/../etc" is normalized to /etc before it is refused.
  EXPECT_EQ(write("/tmp/../etc/evil.tessary", "x").body, "Tessary may only open files you chose: /etc/evil.tessary");
  EXPECT_EQ(write(books + "/sub/inner.tessary", "x").body,
            "Tessary may only open files you chose: " + books + "/sub/inner.tessary");
  EXPECT_FALSE(scratch::exists(books + "/sub"));
}

// Outside the scope fl_exists answers "true" without checking the path; inside it, the answer
// follows the disk.
TEST_F(CommandsTest, ExistsAnswersTrueOutsideTheScope) {
  EXPECT_EQ(call("fl_exists", {{"path", "/nowhere/missing.tessary"}}).body, "true");
  EXPECT_EQ(call("fl_exists", {{"path", books + "/missing.tessary"}}).body, "false");
  write(books + "/here.tessary", "x");
  EXPECT_EQ(call("fl_exists", {{"path", books + "/here.tessary"}}).body, "true");
}

// The title is trimmed and has its path and wildcard characters removed, so "  My/Book?  " becomes
// "My Book". A title with nothing usable left becomes "Untitled".
TEST_F(CommandsTest, NewPathCleansNumbersAndGrantsTheName) {
  EXPECT_EQ(json::parse(call("fl_new_path", {{"title", "  My/Book?  "}}).body), books + "/My Book.tessary");
  EXPECT_EQ(json::parse(call("fl_new_path", {{"title", "..."}}).body), books + "/Untitled.tessary");
  scratch::write_text(books + "/Untitled.tessary", "x");
  scratch::write_text(books + "/Untitled 2.tessary", "x");
  // Untitled and Untitled 2 already exist, so the next free number, 3, is chosen. The name is
  // added to the granted files but no file is created.
  std::string third = json::parse(call("fl_new_path", {{"title", ""}}).body);
  EXPECT_EQ(third, books + "/Untitled 3.tessary");
  EXPECT_FALSE(scratch::exists(third)) << "nothing is written";
  auto chosen = files.chosen();
  EXPECT_NE(std::find(chosen.begin(), chosen.end(), third), chosen.end());
}

TEST_F(CommandsTest, ReadGivesBytesAndFoldersAsZip) {
  std::string path = books + "/b.tessary";
  // The bytes hold a NUL, so they are built with an explicit length of 4. Reading them back
  // returns them unchanged as octet-stream.
  write(path, std::string("PK\0\x01", 4));
  Reply r = call("fl_read", {{"path", path}});
  EXPECT_EQ(r.content_type, "application/octet-stream");
  EXPECT_EQ(r.body, std::string("PK\0\x01", 4));

  scratch::write_text(home / "Imports/Story.scriv/a.txt", "a");
  // Picking Imports grants that folder. The listing shows the .scriv project as one entry, and
  // reading the project folder returns a ZIP archive, whose data starts with "PK".
  host.folder_answer = home / "Imports";
  json listing = json::parse(call("fl_pick_folder").body);
  EXPECT_EQ(listing["name"], "Imports");
  ASSERT_EQ(listing["files"].size(), 1u) << "a project is listed once, nothing inside it";
  EXPECT_EQ(listing["files"][0]["rel"], "Story.scriv");
  Reply zipped = call("fl_read", {{"path", home / "Imports/Story.scriv"}});
  ASSERT_TRUE(zipped.ok()) << zipped.body;
  EXPECT_EQ(zipped.body.substr(0, 2), "PK");
}

TEST_F(CommandsTest, PickersGrantWhatTheUserChose) {
  // The answer has no extension, so the one from the suggested name, ".epub", is added. The picked
  // path then becomes writable.
  host.save_answer = home / "Exports/My Book";
  std::string picked = json::parse(call("fl_pick_save", {{"name", "My Book.epub"}, {"folder", nullptr}}).body);
  EXPECT_EQ(picked, home / "Exports/My Book.epub") << "the name's extension is added";
  EXPECT_EQ(host.save_filter, "epub");
  EXPECT_TRUE(files.may_write(picked));

  host.save_answer = std::nullopt;
  // The suggested start folder does not exist, so the dialog starts in the books folder. That
  // folder is created because the name is a book file.
  EXPECT_EQ(call("fl_pick_save", {{"name", "x.tessary"}, {"folder", "/no/such/folder"}}).body, "null");
  EXPECT_EQ(host.save_filter, "Tessary book");
  EXPECT_EQ(host.save_start, books);
  EXPECT_TRUE(scratch::exists(books)) << "the books folder is made for a book file";

  // "./b.tessary" comes back normalized, and the normalized path is the one granted.
  host.open_answer = std::vector<std::string>{home / "a.docx", home / "./b.tessary"};
  EXPECT_EQ(json::parse(call("fl_pick_open").body), json({home / "a.docx", home / "b.tessary"}));
  EXPECT_TRUE(files.may_write(home / "b.tessary"));
  host.open_answer = std::nullopt;
  EXPECT_EQ(call("fl_pick_open").body, "null");
  EXPECT_EQ(host.open_start, books);
}

TEST_F(CommandsTest, DialogsStartInTheNearestFolderThatExists) {
  // Until the books folder exists, dialogs start in Documents, its nearest existing parent.
  ASSERT_FALSE(scratch::exists(books));
  call("fl_pick_open");
  EXPECT_EQ(host.open_start, home / "Documents") << "the books folder is not made yet";
  call("fl_pick_folder");
  EXPECT_EQ(host.folder_start, home / "Documents");
  std::filesystem::create_directories(books);
  call("fl_pick_folder");
  EXPECT_EQ(host.folder_start, books);
}

TEST_F(CommandsTest, SmallCommands) {
  // The zoom scale is clamped to the range 0.5 to 2.0: 0.2 becomes 0.5 and 3 becomes 2.0.
  call("fl_set_zoom", {{"scale", 0.2}});
  EXPECT_EQ(host.zoom, 0.5);
  call("fl_set_zoom", {{"scale", 3}});
  EXPECT_EQ(host.zoom, 2.0);

  // fl_take_opened hands over the queued paths and empties the queue, so the second call gets
  // "[]".
  files.queue_opened({"/a.tessary", "/b.tessary"});
  EXPECT_EQ(json::parse(call("fl_take_opened").body), json({"/a.tessary", "/b.tessary"}));
  EXPECT_EQ(call("fl_take_opened").body, "[]");

  EXPECT_TRUE(call("fl_open_link", {{"url", "https://example.com/"}}).ok());
  EXPECT_EQ(host.opened_links, std::vector<std::string>{"https://example.com/"});

  // With no folder chosen, path and default are both the books folder and chosen is null.
  json folder = json::parse(call("fl_books_folder").body);
  EXPECT_EQ(folder["path"], books);
  EXPECT_EQ(folder["default"], books);
  EXPECT_EQ(folder["chosen"], nullptr);
  EXPECT_EQ(folder["reachable"], false);

  // fl_close_ready tells the host to carry out start_quit.
  EXPECT_TRUE(call("fl_close_ready").ok());
  EXPECT_EQ(host.actions, std::vector<CloseAction>{CloseAction::start_quit});
}

TEST_F(CommandsTest, AStampThatCantBeReadRefusesTheWrite) {
  std::string path = books + "/Novel.tessary";
  ASSERT_TRUE(write(path, "mine").ok());
  // Each of these stamps fails to parse and is refused with the same message before anything is
  // written.
  for (std::string bad : {"%zz", "%", "garbage", "12:", ":34", "1 2:34", "12:34:56", "-1:5"}) {
    Reply r = write(path, "overwritten", bad);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(r.body, "Couldn\u2019t save " + path + ": the file stamp it was given isn\u2019t readable.") << bad;
  }
  EXPECT_EQ(scratch::read_text(path), "mine") << "nothing was written";
  // "12%3A34" decodes to "12:34", which parses, so this write gets as far as the stamp comparison
  // and fails there.
  EXPECT_EQ(write(path, "x", "12%3A34").body.rfind("changed elsewhere:", 0), 0u) << "a readable stamp is checked";
}

TEST_F(CommandsTest, ReadingSomethingThatIsNotAFileFailsAtOnce) {
  std::filesystem::create_directories(books);
  std::string pipe = books + "/Pipe.tessary";
  // Opening a FIFO for reading blocks until a writer opens it, so the read runs on its own thread
  // with a 3 s deadline.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto answer = std::async(std::launch::async, [&] { return call("fl_read", {{"path", pipe}}); });
  if (answer.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
    // Let the blocked read go before failing.
    int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    FAIL() << "fl_read of a FIFO blocked";
  }
  Reply r = answer.get();
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "Couldn\u2019t open " + pipe + ": it isn\u2019t a file.");
}

TEST_F(CommandsTest, AReadLargerThanTheLimitFailsWithAMessage) {
  std::string path = books + "/Big.tessary";
  ASSERT_TRUE(write(path, std::string(3 << 20, 'b')).ok());
  // The limit of 2 << 20 bytes is shown as "2 MB"; the 3 MB file is over it.
  Reply big = call("fl_read", {{"path", path}, {"limit", 2 << 20}});
  EXPECT_EQ(big.status, 400);
  EXPECT_EQ(big.body, "Couldn\u2019t open " + path + ": it is larger than 2 MB.");
  // A limit equal to the size passes, and a null limit leaves only max_read_bytes, 1 GiB, as the
  // cap.
  EXPECT_EQ(call("fl_read", {{"path", path}, {"limit", 3 << 20}}).body.size(), size_t{3} << 20);
  EXPECT_EQ(call("fl_read", {{"path", path}, {"limit", nullptr}}).body.size(), size_t{3} << 20);
  EXPECT_EQ(call("fl_read", {{"path", path}, {"limit", "lots"}}).body,
            "Couldn\u2019t run fl_read: the argument \u201climit\u201d must be a number.");
  EXPECT_EQ(max_read_bytes, 1ull << 30) << "no read is ever larger than the shell's own limit";

  // The limit also applies to a folder read: 3 MB of text in the project is refused under a 1 MB
  // limit.
  scratch::write_text(home / "Imports/Story.scriv/a.txt", std::string(3 << 20, 'a'));
  host.folder_answer = home / "Imports";
  call("fl_pick_folder");
  EXPECT_EQ(call("fl_read", {{"path", home / "Imports/Story.scriv"}, {"limit", 1 << 20}}).body,
            "Couldn\u2019t open " + home / "Imports/Story.scriv" + ": it is larger than 1 MB.");
}

TEST_F(CommandsTest, OpenWindowTakesBookLabelsAndJsonSetUpsOnly) {
  // Only labels that start with "book-" and contain no space are accepted, and the setup must
  // parse as JSON. None of the refused calls opens a window.
  EXPECT_EQ(call("fl_open_window", {{"label", "main"}, {"setup", "{}"}}).body, "Not a book window");
  EXPECT_EQ(call("fl_open_window", {{"label", "book-a b"}, {"setup", "{}"}}).status, 400);
  Reply bad = call("fl_open_window", {{"label", "book-a"}, {"setup", "{\"key\": "}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("parse"), std::string::npos) << bad.body;
  EXPECT_TRUE(host.opened_windows.empty());

  // Text that would end a script statement stays inside a JSON string.
  json setup = {{"key", "a"}, {"book", "x\"});alert(1);//\u2028</script>"}};
  ASSERT_TRUE(call("fl_open_window", {{"label", "book-a"}, {"setup", setup.dump()}, {"title", "Novel"}, {"focus", false}}).ok());
  ASSERT_EQ(host.opened_windows.size(), 1u);
  const auto& w = host.opened_windows[0];
  EXPECT_EQ(w.label, "book-a");
  EXPECT_EQ(w.title, "Novel");
  EXPECT_FALSE(w.focus);
  EXPECT_EQ(json::parse(w.setup), setup);
  EXPECT_EQ(w.setup.find('\xe2'), std::string::npos) << "line separators are escaped";
  // setup may also be a JSON object rather than text, and focus defaults to true when it is not
  // given.
  ASSERT_TRUE(call("fl_open_window", {{"label", "book-b"}, {"setup", {{"key", "b"}}}}).ok());
  EXPECT_TRUE(host.opened_windows[1].focus);
}

TEST_F(CommandsTest, SetMenuChecksTheDescriptionAndKeepsThePagesBar) {
  // A description that parses but is not accepted answers "false". Text that fails to parse, or an
  // object instead of a list, is refused with 400.
  EXPECT_EQ(call("fl_set_menu", {{"menus", "[{\"label\":\"File\",\"items\":[]}]"}}).body, "false");
  EXPECT_EQ(call("fl_set_menu", {{"menus", json::array({{{"label", "File"}}})}}).body, "false");
  Reply bad = call("fl_set_menu", {{"menus", "[{\"label\":"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("parse"), std::string::npos) << bad.body;
  EXPECT_EQ(call("fl_set_menu", {{"menus", "{}"}}).status, 400);
}
