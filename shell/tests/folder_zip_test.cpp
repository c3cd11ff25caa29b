/*
 * Checks zip_folder by reading its archive with Python's zipfile, a reader written apart from
 * ours. The expected entries are stored uncompressed, sorted by path, flagged as UTF-8 and given a
 * fixed date that reads as 1980, and links are left out. An empty file zips correctly, and a
 * folder of 65536 files is refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "core/folder_zip.hpp"
#include "core/safe_write.hpp"
#include "test_util.hpp"

using namespace tessary;

namespace {

// Python's zipfile reads the archive independently of our writer.
std::string describe_with_python(const std::string& zip_path) {
  // Each printed line holds the name, size, compression method (0 is stored), the 0x800 UTF-8 name
  // flag, the date and the contents; testzip checks every CRC, and 2>&1 puts any Python error into
  // the compared text.
  std::string cmd =
      "python3 -c \"import sys,zipfile\n"
      "z=zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist(): print(i.filename, i.file_size, i.compress_type, i.flag_bits & 0x800, i.date_time, "
      "z.read(i).decode())\n\" '" +
      zip_path + "' 2>&1";
  std::string out;
  FILE* pipe = popen(cmd.c_str(), "r");
  char buf[512];
  while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
  if (pipe) pclose(pipe);
  return out;
}

}  // namespace

TEST(FolderZip, StoredSortedUtf8EntriesReadByAnIndependentReader) {
  scratch::TempDir dir;
  std::string project = dir / "Story.scriv";
  scratch::write_text(project + "/Files/b.txt", "bee");
  scratch::write_text(project + "/Files/a.txt", "ay");
  scratch::write_text(project + "/Caf\u00e9.xml", "x");
  scratch::write_text(dir / "outside.txt", "not inside");
  ASSERT_EQ(::symlink((dir / "outside.txt").c_str(), (project + "/link.txt").c_str()), 0);
  // The expected listing shows neither link: the one to a file outside is left out, and so is the
  // one looping back up.
  ASSERT_EQ(::symlink(dir.path().c_str(), (project + "/loop").c_str()), 0);

  auto zipped = zip_folder(project);
  ASSERT_TRUE(std::holds_alternative<std::string>(zipped));
  ASSERT_TRUE(std::holds_alternative<std::monostate>(safe_write(dir / "out.zip", std::get<std::string>(zipped))));
  EXPECT_EQ(describe_with_python(dir / "out.zip"),
            "Caf\u00e9.xml 1 0 2048 (1980, 0, 0, 0, 0, 0) x\n"
            "Files/a.txt 2 0 2048 (1980, 0, 0, 0, 0, 0) ay\n"
            "Files/b.txt 3 0 2048 (1980, 0, 0, 0, 0, 0) bee\n");
}

TEST(FolderZip, OneEmptyFile) {
  scratch::TempDir dir;
  scratch::write_text(dir / "p/empty", "");
  auto zipped = zip_folder(dir / "p");
  ASSERT_TRUE(std::holds_alternative<std::string>(zipped));
  safe_write(dir / "out.zip", std::get<std::string>(zipped));
  EXPECT_EQ(describe_with_python(dir / "out.zip"), "empty 0 0 2048 (1980, 0, 0, 0, 0, 0) \n");
}

// 65536 entries is one more than a zip's 16-bit entry count can hold.
TEST(FolderZip, MoreThan65535FilesIsTooBig) {
  scratch::TempDir dir;
  std::string folder = dir / "many";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 65536; ++i) std::ofstream(folder + "/" + std::to_string(i));
  auto zipped = zip_folder(folder);
  ASSERT_TRUE(std::holds_alternative<ZipError>(zipped));
  EXPECT_EQ(std::get<ZipError>(zipped).message, too_big_message);
}
