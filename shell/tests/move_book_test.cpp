/*
 * Tests move_book, which copies a book and its backups folder into a books folder under a free
 * name, checks the copy, and then hands the old book and backups to a trash hook. The fixture puts
 * Story.tessary and two backup copies in Old. Its trash hook records each path and deletes it, and
 * read_back stays empty unless a test sets it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/move_book.hpp"
#include "test_util.hpp"

using namespace tessary;
namespace fs = std::filesystem;

namespace {

struct MoveBook : ::testing::Test {
  scratch::TempDir dir;
  std::string old_folder = dir / "Old";
  std::string books = dir / "Dropbox/Books";
  std::string book = old_folder + "/Story.tessary";
  std::vector<std::string> trashed;
  MoveHooks hooks{[this](const std::string& p) {
                    trashed.push_back(p);
                    std::error_code ec;
                    fs::remove_all(p, ec);
                    // An empty string reports success; a non-empty one is the reason shown, as the
                    // last test's hook shows.
                    return std::string();
                  },
                  nullptr};

  void SetUp() override {
    scratch::write_text(book, "the book");
    scratch::write_text(old_folder + "/Tessary Backups/Story/Story 2026-12-11 14.05.tessary", "copy one");
    scratch::write_text(old_folder + "/Tessary Backups/Story/Story 2026-12-12 09.00.tessary", "copy two!");
  }
};

}  // namespace

TEST_F(MoveBook, ANameTakenThereGivesStoryTwoWithItsBackups) {
  scratch::write_text(books + "/Story.tessary", "another book");
  auto moved = move_book(book, books, hooks);
  ASSERT_TRUE(std::holds_alternative<std::string>(moved)) << std::get<MoveError>(moved).message;
  // Story.tessary is taken, so the book becomes Story 2, and its backups folder is renamed to
  // match while the copies keep their names.
  EXPECT_EQ(std::get<std::string>(moved), books + "/Story 2.tessary");
  EXPECT_EQ(scratch::read_text(books + "/Story 2.tessary"), "the book");
  EXPECT_EQ(scratch::read_text(books + "/Story.tessary"), "another book");
  EXPECT_EQ(scratch::read_text(books + "/Tessary Backups/Story 2/Story 2026-12-12 09.00.tessary"), "copy two!");
  EXPECT_EQ(scratch::read_text(books + "/Tessary Backups/Story 2/Story 2026-12-11 14.05.tessary"), "copy one");
  // The book is trashed before its old backups folder.
  EXPECT_EQ(trashed, (std::vector<std::string>{book, old_folder + "/Tessary Backups/Story"}));
}

TEST_F(MoveBook, ABackupsFolderOfTheNameAlsoTakesIt) {
  fs::create_directories(books + "/Tessary Backups/Story");
  auto moved = move_book(book, books, hooks);
  // A backups folder named Story already in place makes the name taken, even with no Story.tessary
  // there.
  EXPECT_EQ(std::get<std::string>(moved), books + "/Story 2.tessary");
}

TEST_F(MoveBook, ACorruptedReadBackLeavesEverythingWhereItWas) {
  // Bytes unlike "the book" fail the check, so nothing stays in the books folder and the trash is
  // never called.
  hooks.read_back = [](const std::string&) { return std::optional<std::string>("the boo\x01"); };
  auto moved = move_book(book, books, hooks);
  ASSERT_TRUE(std::holds_alternative<MoveError>(moved));
  EXPECT_EQ(std::get<MoveError>(moved).message,
            "The copy of " + book + " didn\u2019t match, so the book was left where it is");
  EXPECT_FALSE(scratch::exists(books + "/Story.tessary"));
  EXPECT_FALSE(scratch::exists(books + "/Tessary Backups/Story"));
  EXPECT_EQ(scratch::read_text(book), "the book");
  EXPECT_TRUE(scratch::exists(old_folder + "/Tessary Backups/Story/Story 2026-12-11 14.05.tessary"));
  EXPECT_TRUE(trashed.empty());
}

TEST_F(MoveBook, RefusalsAndTheTrashFailing) {
  EXPECT_EQ(std::get<MoveError>(move_book(old_folder + "/Nope.tessary", books, hooks)).message,
            "Not a Tessary book: " + old_folder + "/Nope.tessary");
  // A book already in the target folder comes back as it is, and nothing is trashed.
  EXPECT_EQ(std::get<std::string>(move_book(book, old_folder, hooks)), book);
  EXPECT_TRUE(trashed.empty());

  // When the trash fails, the error says the copy was made, and both files are left.
  hooks.trash = [](const std::string&) { return std::string("Operation not supported"); };
  auto moved = move_book(book, books, hooks);
  EXPECT_EQ(std::get<MoveError>(moved).message, "The book was copied to " + books +
                                                    "/Story.tessary, but the old file couldn\u2019t be moved to the "
                                                    "Trash: Operation not supported");
  // The copy stays: it is whole, and the old file is still there too.
  EXPECT_EQ(scratch::read_text(books + "/Story.tessary"), "the book");
  EXPECT_EQ(scratch::read_text(book), "the book");
}
