/*
 * Checks how Files decides which paths may be read or written, along with the path helpers it
 * relies on and how the chosen list is kept. The Scope fixture makes a temporary home holding a
 * default books folder, a Places built from its config, Documents and home folders, and a Files
 * whose chosen list lives in config/files-you-chose.json. Each test changes the disk or calls
 * choose and add_found, then asks may_read and may_write, mostly about paths already put through
 * normalise_path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files_state.hpp"
#include "core/paths.hpp"
#include "test_util.hpp"

using namespace tessary;

namespace {

struct Scope : ::testing::Test {
  scratch::TempDir home;
  // Members initialise in declaration order, so the books folder exists before places and files
  // are built; the flag itself is never read.
  bool made = std::filesystem::create_directories(home / "Documents/Tessary Books");
  Places places{home / "config", home / "Documents", home.path()};
  Files files{places, home / "config/files-you-chose.json"};
  std::string books = home / "Documents/Tessary Books";

  void SetUp() override { files.load(); }
  // value() throws on an empty optional, so norm is only given absolute paths that normalise_path
  // accepts.
  std::string norm(const std::string& p) { return normalise_path(p).value(); }
};

}  // namespace

TEST(Paths, NormalisesAndRefuses) {
  // "." drops out, ".." removes the segment before it, and the trailing slash goes: /a/./b/../c/
  // becomes /a/c.
  EXPECT_EQ(normalise_path("/a/./b/../c/"), std::optional<std::string>("/a/c"));
  EXPECT_EQ(normalise_path("relative/x.tessary"), std::nullopt);
  EXPECT_EQ(normalise_path(""), std::nullopt);
  EXPECT_EQ(normalise_path(std::string("/a\0b", 4)), std::nullopt);
  EXPECT_EQ(extension_of("/x/Book.TESSARY"), "tessary");
  // A backup copy needs a folder for its book between Tessary Backups and the file, and the next
  // path lacks that folder.
  EXPECT_TRUE(is_backup_copy("/any/Tessary Backups/My Book/2026-01-01.tessary"));
  EXPECT_FALSE(is_backup_copy("/any/Tessary Backups/2026-01-01.tessary"));
}

// Only a file ending in .tessary, in any case, directly inside the books folder passes, and for
// these paths reading gives the same answer as writing; sub/../Novel.tessary passes only because
// norm first folds it into a direct child.
TEST_F(Scope, BooksFolderRule) {
  struct Case {
    std::string path;
    bool write;
  } cases[] = {
      {books + "/Novel.tessary", true},
      {books + "/Novel.TESSARY", true},
      {books + "/notes.txt", false},
      {books + "/sub/Novel.tessary", false},
      {books + "/sub/../Novel.tessary", true},
      {books + "/../../../etc/x.tessary", false},
      {home / "Documents/Other.tessary", false},
  };
  for (const auto& c : cases) {
    std::string p = norm(c.path);
    EXPECT_EQ(files.may_write(p), c.write) << c.path;
    EXPECT_EQ(files.may_read(p), c.write) << c.path;
  }
}

TEST_F(Scope, LinksCannotLeadOutOfTheBooksFolder) {
  scratch::write_text(home / "secret.txt", "secret");
  // The link is named like a book but leads to a file outside, so the check must look past the
  // name to where the link ends.
  ASSERT_EQ(::symlink((home / "secret.txt").c_str(), (books + "/evil.tessary").c_str()), 0);
  EXPECT_FALSE(files.may_read(books + "/evil.tessary"));

  std::filesystem::create_directories(home / "elsewhere");
  ASSERT_EQ(::symlink((home / "elsewhere").c_str(), (books + "/linked").c_str()), 0);
  // norm works on the text alone, so the folder link stays in the path, and may_write is expected
  // to see through it.
  EXPECT_FALSE(files.may_write(norm(books + "/linked/Book.tessary")));

  // The books folder itself may be a link (a synced folder, say).
  std::filesystem::remove_all(books);
  std::filesystem::create_directories(home / "cloud");
  ASSERT_EQ(::symlink((home / "cloud").c_str(), books.c_str()), 0);
  EXPECT_TRUE(files.may_write(books + "/Novel.tessary"));
}

TEST_F(Scope, ChosenFoundAndBackups) {
  std::string chosen = home / "Desktop/draft.docx";
  std::string found = home / "Imports/story.md";
  std::string backup = home / "Desktop/Tessary Backups/Novel/2026-03-01 10-00.tessary";
  files.choose(home / "Desktop/Novel.tessary");
  EXPECT_FALSE(files.may_write(chosen));
  files.choose(chosen);
  files.add_found({found});
  EXPECT_TRUE(files.may_write(chosen));
  EXPECT_TRUE(files.may_read(found));
  EXPECT_FALSE(files.may_write(found));
  EXPECT_TRUE(files.may_read(backup));
  EXPECT_FALSE(files.may_write(backup));
}

TEST_F(Scope, BackupsAreReadableOnlyBesideBooksInScope) {
  std::string copy = "/Tessary Backups/Novel/2026-03-01 10-00.tessary";
  // Inside the books folder: readable, never writable.
  EXPECT_TRUE(files.may_read(books + copy));
  EXPECT_FALSE(files.may_write(books + copy));
  // Any other folder of that name is not.
  EXPECT_FALSE(files.may_read(home / "Elsewhere" + copy));
  EXPECT_FALSE(files.may_read("/tmp" + copy));
  EXPECT_FALSE(files.may_read(books + "/sub" + copy));
  // Beside a book the user chose, it is; beside another kind of file, not.
  files.choose(home / "Elsewhere/notes.docx");
  EXPECT_FALSE(files.may_read(home / "Elsewhere" + copy));
  files.choose(home / "Elsewhere/Novel.tessary");
  EXPECT_TRUE(files.may_read(home / "Elsewhere" + copy));
  // A link in the way may not lead it out of that folder.
  std::filesystem::create_directories(home / "Secret/Novel");
  scratch::write_text(home / "Secret/Novel/x.tessary", "secret");
  std::filesystem::create_directories(home / "Elsewhere");
  // With the link named Tessary Backups, the path looks like a copy beside a chosen book, yet it
  // leads into Secret.
  ASSERT_EQ(::symlink((home / "Secret").c_str(), (home / "Elsewhere/Tessary Backups").c_str()), 0);
  EXPECT_FALSE(files.may_read(home / "Elsewhere/Tessary Backups/Novel/x.tessary"));
}

TEST_F(Scope, ChosenListSurvivesARestart) {
  files.choose(home / "a.tessary");
  files.choose(home / "b.docx");
  files.choose(home / "a.tessary");
  Files again{places, home / "config/files-you-chose.json"};
  again.load();
  EXPECT_EQ(again.chosen(), (std::vector<std::string>{home / "a.tessary", home / "b.docx"}));

  scratch::write_text(home / "config/files-you-chose.json", "{ not json");
  // A list file that isn't JSON loads as an empty list, and the next choose writes the file
  // afresh.
  again.load();
  EXPECT_TRUE(again.chosen().empty());
  again.choose(home / "c.tessary");
  EXPECT_NE(scratch::read_text(home / "config/files-you-chose.json").find("c.tessary"), std::string::npos);
}

TEST_F(Scope, ChosenBooksFolderCountsEvenWhenUnreachable) {
  // The file holds the folder as a JSON string and is written after places was built, so Places is
  // expected to read it when asked; the folder counts for writing before it exists.
  scratch::write_text(home / "config/books-folder.json", "\"" + (home / "Cloud/Books") + "\"");
  EXPECT_TRUE(files.may_write(home / "Cloud/Books/x.tessary"));
  EXPECT_EQ(places.current_folder(), books) << "unreachable chosen folder falls back to the default";
  std::filesystem::create_directories(home / "Cloud/Books");
  EXPECT_EQ(places.current_folder(), home / "Cloud/Books");
  scratch::write_text(home / "config/books-folder.json", "\"relative/path\"");
  EXPECT_EQ(places.chosen_folder(), std::nullopt);
}
