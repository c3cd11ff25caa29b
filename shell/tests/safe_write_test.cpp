/*
 * Tests safe_write, which saves a target through the temporary .name.saving file it writes beside
 * it, and file_stamp, which describes a file by its size and modification time. A rename function
 * can be passed in to make the final step fail.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "core/safe_write.hpp"
#include "core/stamp.hpp"
#include "test_util.hpp"

using namespace tessary;

TEST(SafeWrite, WritesAndReplaces) {
  scratch::TempDir dir;
  std::string target = dir / "deep/er/book.tessary";
  // Missing folders on the way to the target are made.
  ASSERT_TRUE(std::holds_alternative<std::monostate>(safe_write(target, "first")));
  EXPECT_EQ(scratch::read_text(target), "first");
  // The explicit length keeps the NUL, so the bytes are written exactly as given.
  ASSERT_TRUE(std::holds_alternative<std::monostate>(safe_write(target, std::string("se\0cond", 7))));
  EXPECT_EQ(scratch::read_text(target), std::string("se\0cond", 7));
  EXPECT_FALSE(scratch::exists(dir / "deep/er/.book.tessary.saving"));
}

TEST(SafeWrite, FailedRenameKeepsTheOldFileAndNoTemporary) {
  scratch::TempDir dir;
  std::string target = dir / "book.tessary";
  scratch::write_text(target, "old contents");
  auto result = safe_write(target, "new contents", [](const char*, const char*) {
    // The hook fails the way rename would, with -1 and errno; the message carries errno's text.
    errno = EACCES;
    return -1;
  });
  ASSERT_TRUE(std::holds_alternative<WriteError>(result));
  EXPECT_EQ(std::get<WriteError>(result).message, "Couldn\u2019t save " + target + ": Permission denied");
  EXPECT_EQ(scratch::read_text(target), "old contents");
  EXPECT_FALSE(scratch::exists(dir / ".book.tessary.saving"));
}

TEST(SafeWrite, DoesNotWriteThroughALinkAtTheTemporaryName) {
  scratch::TempDir dir;
  std::string victim = dir / "victim.txt";
  scratch::write_text(victim, "keep me");
  // A link already at the temporary name must be replaced, not written through.
  ASSERT_EQ(::symlink(victim.c_str(), (dir / ".book.tessary.saving").c_str()), 0);
  ASSERT_TRUE(std::holds_alternative<std::monostate>(safe_write(dir / "book.tessary", "book")));
  EXPECT_EQ(scratch::read_text(victim), "keep me");
  EXPECT_EQ(scratch::read_text(dir / "book.tessary"), "book");
}

TEST(SafeWrite, RefusesATargetWithoutAFolder) {
  // "/" has no parent folder, so it is refused with No folder.
  auto result = safe_write("/", "x");
  ASSERT_TRUE(std::holds_alternative<WriteError>(result));
  EXPECT_EQ(std::get<WriteError>(result).message, "No folder");
}

TEST(Stamp, SizeAndNanoseconds) {
  scratch::TempDir dir;
  EXPECT_EQ(file_stamp(dir / "missing"), std::nullopt);
  EXPECT_EQ(file_stamp(dir.path()), std::nullopt) << "a folder has no stamp";
  scratch::write_text(dir / "f", "12345");
  auto stamp = file_stamp(dir / "f");
  ASSERT_TRUE(stamp);
  // The stamp is the size, a colon, then the time; the time must exceed 1.6e18, which only a count
  // in nanoseconds reaches.
  EXPECT_EQ(stamp->substr(0, 2), "5:");
  EXPECT_GT(std::stoull(stamp->substr(2)), 1'600'000'000'000'000'000ULL);
  // A rewrite with the same size still changes the stamp (the time moves).
  usleep(20000);  // file times move in clock ticks
  scratch::write_text(dir / "f", "54321");
  // Same size, new contents: only the time part differs.
  EXPECT_NE(file_stamp(dir / "f"), stamp);
}
