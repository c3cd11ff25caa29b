/*
 * Tests page_file, which maps a request path to a file under a web root, and list_folder, which
 * finds manuscripts and projects within a folder. The page cases cover links leading out and
 * within, and unusual path text; the listing cases cover skipped names, depth, projects and an
 * item cap.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/folder_listing.hpp"
#include "core/page_files.hpp"
#include "test_util.hpp"

using namespace tessary;

TEST(PageFiles, ServesOnlyFilesInsideThePageFolder) {
  scratch::TempDir dir;
  std::string root = dir / "web";
  scratch::write_text(root + "/index.html", "<!doctype html>");
  scratch::write_text(root + "/book/a.js", "export {}");
  scratch::write_text(dir / "secret.txt", "secret");
  ASSERT_EQ(::symlink((dir / "secret.txt").c_str(), (root + "/leak.txt").c_str()), 0);
  ASSERT_EQ(::symlink(dir.path().c_str(), (root + "/up").c_str()), 0);
  // A link whose target lies inside the root is served under its target's path.
  ASSERT_EQ(::symlink((root + "/book/a.js").c_str(), (root + "/alias.js").c_str()), 0);

  struct Case {
    std::string rel;
    std::optional<std::string> file;
  } cases[] = {
      {"/", root + "/index.html"},
      {"/index.html", root + "/index.html"},
      {"/book/a.js", root + "/book/a.js"},
      {"/alias.js", root + "/book/a.js"},
      {"/book/../index.html", std::nullopt},
      {"/../secret.txt", std::nullopt},
      {"/leak.txt", std::nullopt},
      {"/up/secret.txt", std::nullopt},
      {"/book", std::nullopt},
      {"/book\\..\\index.html", std::nullopt},
      {std::string("/index.html\0.js", 15), std::nullopt},
      {"/missing.js", std::nullopt},
  };
  // The root maps to index.html; any .. segment, a backslash, an embedded NUL, a folder and a
  // missing file all give nothing, even where the result would stay inside.
  for (const auto& c : cases) EXPECT_EQ(page_file(root, c.rel), c.file) << c.rel;
}

TEST(FolderListing, ListsManuscriptsProjectsAndCountsTheRest) {
  scratch::TempDir dir;
  std::string top = dir / "Drafts";
  scratch::write_text(top + "/b.docx", "docx");
  scratch::write_text(top + "/A.MD", "md");
  scratch::write_text(top + "/photo.jpg", "jpg");
  scratch::write_text(top + "/.hidden.txt", "x");
  scratch::write_text(top + "/~$lock.docx", "x");
  scratch::write_text(top + "/__MACOSX/a.txt", "x");
  scratch::write_text(top + "/Tessary Backups/Book/1.tessary", "x");
  scratch::write_text(top + "/Novel.scriv/Files/1.rtf", "12345");
  scratch::write_text(top + "/Novel.scriv/project.scrivx", "123");
  scratch::write_text(top + "/1/2/3/4/5/deep.txt", "d");
  scratch::write_text(top + "/1/2/3/4/5/6/deeper.txt", "d");
  scratch::write_text(top + "/1/2/3/4/5/6/7/too-deep.txt", "d");

  // Hidden files, ~$ lock files, __MACOSX and Tessary Backups are skipped without being counted; a
  // .scriv folder counts as one item; entries sort by bytes, so digits come before capitals and
  // capitals before lower case.
  FolderListing listing = list_folder(top);
  EXPECT_EQ(listing.name, "Drafts");
  std::vector<std::string> rels;
  for (const auto& f : listing.files) rels.push_back(f.rel);
  EXPECT_EQ(rels, (std::vector<std::string>{"1/2/3/4/5/6/deeper.txt", "1/2/3/4/5/deep.txt", "A.MD", "Novel.scriv",
                                              "b.docx"}));
  // The project's size is 5 + 3 = 8 bytes from its two files.
  EXPECT_EQ(listing.files[3].size, 8u) << "a project's size is its contents' total";
  EXPECT_EQ(listing.files[3].path, top + "/Novel.scriv");
  // Files six levels down are listed; the 7 folder below them is counted in other, along with
  // photo.jpg.
  EXPECT_EQ(listing.other, 2u) << "the picture and the folder seven levels down";
}

TEST(FolderListing, StopsAtTwoThousandItems) {
  scratch::TempDir dir;
  for (int i = 0; i < 2005; ++i) std::ofstream(dir / (std::to_string(i) + ".txt"));
  FolderListing listing = list_folder(dir.path());
  // Of 2005 files, 2000 are listed and the remaining 5 are counted in other.
  EXPECT_EQ(listing.files.size(), 2000u);
  EXPECT_EQ(listing.other, 5u);
}
