/*
 * Tests the helpers that turn titles into file names and number them, vet links, pick book files
 * out of startup arguments, clamp zoom and decode percent escapes. Most tests run through tables
 * of inputs and expected results.
 */
#include <gtest/gtest.h>

#include "core/commands.hpp"
#include "core/links.hpp"
#include "core/names.hpp"
#include "core/startup_args.hpp"
#include "test_util.hpp"

using namespace tessary;

// Characters barred in file names, tabs, newlines, C1 controls and no-break spaces each become a
// single space; the ends lose spaces and dots; an empty result becomes Untitled; other non-ASCII
// letters stay.
TEST(FileNameCleaner, CleansTitles) {
  struct Case {
    std::string title, expected;
  } cases[] = {
      {"  My/Book?  ", "My Book"},
      {"...", "Untitled"},
      {"", "Untitled"},
      {"a:b*c\"d<e>f|g\\h", "a b c d e f g h"},
      {"Tab\tand\nnew  line", "Tab and new line"},
      {"..Hidden.", "Hidden"},
      {"Caf\u00e9 \u00fcber Stra\u00dfe", "Caf\u00e9 \u00fcber Stra\u00dfe"},
      {"\u00abLes Mis\u00e9rables\u00bb", "\u00abLes Mis\u00e9rables\u00bb"},
      {"C1\u0085control\u009f", "C1 control"},
      {"no\u00a0break", "no break"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_file_name(c.title), c.expected) << c.title;
}

TEST(FileNameCleaner, CutsAtCharactersNotBytes) {
  std::u32string accented(100, U'\u00e9');
  // A hundred two-byte characters are cut to eighty characters, not to eighty bytes.
  EXPECT_EQ(utf8_decode(clean_file_name(utf8_encode(accented))).size(), 80u);

  // Eighty three-byte characters would be 240 bytes: too long for backup names.
  std::u32string cjk(100, U'\u66f8');
  std::string cleaned = clean_file_name(utf8_encode(cjk));
  EXPECT_LE(cleaned.size(), max_clean_name_bytes);
  EXPECT_EQ(utf8_encode(utf8_decode(cleaned)), cleaned) << "a character was cut in two";
  // The cut keeps as many whole three-byte characters as fit in max_clean_name_bytes.
  EXPECT_EQ(utf8_decode(cleaned).size(), max_clean_name_bytes / 3);

  // A cut that lands after a space or a full stop leaves neither at the end.
  std::string spaced = std::string(79, 'a') + " b";
  // The string is 81 characters long; a cut at 80 ends on the space, which is then trimmed,
  // leaving the 79 a's.
  EXPECT_EQ(clean_file_name(spaced), std::string(79, 'a'));
}

TEST(FileNameCleaner, NumbersFreeNames) {
  scratch::TempDir dir;
  auto taken = [](const std::string& p) { return scratch::exists(p); };
  EXPECT_EQ(first_free_name(dir.path(), "Untitled", "tessary", taken), dir / "Untitled.tessary");
  scratch::write_text(dir / "Untitled.tessary", "x");
  scratch::write_text(dir / "Untitled 2.tessary", "x");
  // The bare name is taken and numbering starts at 2, so with Untitled 2 also taken the answer is
  // Untitled 3.
  EXPECT_EQ(first_free_name(dir.path(), "Untitled", "tessary", taken), dir / "Untitled 3.tessary");
}

TEST(Links, AcceptsOnlyWebAddressesAndTheSupportMailbox) {
  const std::string support = "help@example.test";
  std::string long_ok = "https://example.com/" + std::string(1999 - 20, 'a');
  std::string too_long = long_ok + "a";
  ASSERT_EQ(long_ok.size(), 1999u);
  // Only lowercase http and https pass, with no whitespace of any kind; mailto passes only to the
  // support address, only with a query, and only within a length limit.
  struct Case {
    std::string url;
    bool ok;
  } cases[] = {
      {"https://example.com/book", true},
      {"http://example.com", true},
      {long_ok, true},
      {too_long, false},
      {"ftp://example.com", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://example.com/a b", false},
      {"https://example.com/\ta", false},
      {"https://example.com/\u00a0", false},
      {"HTTPS://example.com", false},
      {"mailto:help@example.test?subject=Hi", true},
      {"mailto:help@example.test", false},
      {"mailto:someone@else.test?subject=Hi", false},
      {"mailto:help@example.test?" + std::string(8000, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_acceptable_link(c.url, support), c.ok) << c.url.substr(0, 60);
}

TEST(StartupArgs, KeepsExistingBookFilesInOrder) {
  scratch::TempDir dir;
  scratch::write_text(dir / "b.tessary", "b");
  scratch::write_text(dir / "A.TESSARY", "a");
  scratch::write_text(dir / "c.docx", "c");
  // Kept in order: existing files ending .tessary in any case, with relative ones resolved against
  // dir; the .docx, the missing file and the flag are dropped.
  std::vector<std::string> args{dir / "b.tessary", dir / "c.docx", dir / "missing.tessary", "A.TESSARY", "--flag"};
  std::vector<std::string> expected{dir / "b.tessary", dir / "A.TESSARY"};
  EXPECT_EQ(book_files_from_args(args, dir.path()), expected);
}

TEST(StartupArgs, ABookFileWhoseNameBeginsWithADashIsOpened) {
  scratch::TempDir dir;
  scratch::write_text(dir / "-draft.tessary", "d");
  scratch::write_text(dir / "--second.tessary", "s");
  // An argument starting with a dash is kept when it names an existing book; -, -- and unknown
  // flags are dropped, and -- doesn't stop the next argument from counting.
  std::vector<std::string> args{"-draft.tessary", "--automation", "-", "--", "-missing.tessary", "--second.tessary"};
  std::vector<std::string> expected{dir / "-draft.tessary", dir / "--second.tessary"};
  EXPECT_EQ(book_files_from_args(args, dir.path()), expected);
}

TEST(Zoom, ClampsToHalfAndDouble) {
  EXPECT_EQ(clamp_zoom(0.2), 0.5);
  EXPECT_EQ(clamp_zoom(3), 2.0);
  EXPECT_EQ(clamp_zoom(1.15), 1.15);
}

TEST(PercentDecode, DecodesAndRefusesBrokenEscapes) {
  EXPECT_EQ(percent_decode("%2Fhome%2Fa%20b%C3%A9"), std::optional<std::string>("/home/a b\u00e9"));
  EXPECT_EQ(percent_decode("100%"), std::nullopt);
  EXPECT_EQ(percent_decode("%G1"), std::nullopt);
}
