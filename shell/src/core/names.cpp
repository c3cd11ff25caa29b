/*
 * Converts between UTF-8 and code points and builds file names from titles. utf8_decode skips
 * stray, truncated, overlong, surrogate and out-of-range sequences, so encoding its result gives
 * back the input only for valid UTF-8. clean_file_name works on code points so that no cut splits
 * a character. It then applies the 80-character and max_clean_name_bytes limits. first_free_name
 * numbers candidates from 2 until the caller's test finds one free.
 */
#include "names.hpp"

#include <string_view>

namespace tessary {

std::u32string utf8_decode(const std::string& text) {
  std::u32string out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 0x6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 0xE) { cp = c & 0x0F; len = 3; }
    else if ((c >> 3) == 0x1E) { cp = c & 0x07; len = 4; }
    else { ++i; continue; }  // a stray byte is dropped
    // A sequence cut short by the end of the text stops decoding, and its bytes are dropped.
    if (i + len > n) break;
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      // Continuation bytes must look like 10xxxxxx; on a mismatch only the lead byte is skipped,
      // so the next byte is read again as a possible lead.
      if ((cc >> 6) != 0x2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) { ++i; continue; }
    static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum per length refuses overlong forms: C0 80 decodes to 0, below 0x80, and both
    // bytes are skipped.
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { i += len; continue; }
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string utf8_encode(const std::u32string& text) {
  std::string out;
  for (char32_t cp : text) {
    // Each range picks the shortest form, the inverse of what utf8_decode accepts.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

bool is_forbidden(char32_t c) {
  static constexpr std::u32string_view forbidden = U"/\\:*?\"<>|";
  return c < 32 || c == 127 || (c >= 128 && c <= 159) || forbidden.find(c) != std::u32string_view::npos;
}

bool is_space(char32_t c) {
  return c == U' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::u32string trim_dots(std::u32string s) {
  size_t a = 0;
  while (a < s.size() && s[a] == U'.') ++a;
  size_t b = s.size();
  while (b > a && s[b - 1] == U'.') --b;
  return s.substr(a, b - a);
}

std::u32string trim_spaces(std::u32string s) {
  size_t a = 0;
  while (a < s.size() && s[a] == U' ') ++a;
  size_t b = s.size();
  while (b > a && s[b - 1] == U' ') --b;
  return s.substr(a, b - a);
}

size_t utf8_length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

}  // namespace

std::string clean_file_name(const std::string& title) {
  std::u32string chars = utf8_decode(title);
  std::u32string joined;
  bool pending_space = false;
  for (char32_t c : chars) {
    if (is_forbidden(c) || is_space(c)) {
      // A space is only queued after something was kept, so leading bad characters vanish, runs
      // collapse to one space, and trailing ones are never written: "  a::b  " becomes "a b".
      pending_space = !joined.empty();
      continue;
    }
    if (pending_space) joined.push_back(U' ');
    pending_space = false;
    joined.push_back(c);
  }
  std::u32string name = trim_dots(joined);
  if (name.size() > 80) name.resize(80);
  size_t bytes = 0, keep = 0;
  // keep counts characters until the byte total passes 160: eighty three-byte characters would be
  // 240 bytes, and the cut keeps 53 (159 bytes).
  for (; keep < name.size(); ++keep) {
    bytes += utf8_length(name[keep]);
    if (bytes > max_clean_name_bytes) break;
  }
  name.resize(keep);
  // A cut can leave a space or full stop at the end again.
  name = trim_dots(trim_spaces(name));
  if (name.empty()) return "Untitled";
  return utf8_encode(name);
}

std::string first_free_name(const std::string& folder, const std::string& stem, const std::string& ext,
                            const std::function<bool(const std::string&)>& taken) {
  std::string candidate = folder + "/" + stem + "." + ext;
  // The loop ends only when taken returns false, so the caller's test must eventually find a free
  // name.
  for (unsigned n = 2; taken(candidate); ++n) candidate = folder + "/" + stem + " " + std::to_string(n) + "." + ext;
  return candidate;
}

}  // namespace tessary
