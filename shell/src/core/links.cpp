/*
 * Decides whether an address may be opened outside the app. Anything holding white space, a
 * control character or invalid UTF-8 is refused; only http(s) addresses and mailto addresses to
 * the support mailbox followed by a query pass, each under its length cap.
 */
#include "links.hpp"

#include "names.hpp"

namespace tessary {

namespace {

bool has_space_or_control(const std::string& url) {
  for (char32_t c : utf8_decode(url)) {
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
        c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF) {
      return true;
    }
  }
  // Bytes the decoder dropped (broken UTF-8) make the address unacceptable too.
  return utf8_encode(utf8_decode(url)) != url;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

bool is_acceptable_link(const std::string& url, const std::string& support_mailbox) {
  if (has_space_or_control(url)) return false;
  if (starts_with(url, "http://") || starts_with(url, "https://")) return url.size() < 2000;
  // An empty support mailbox turns mailto off; requiring "?" right after the mailbox refuses any
  // longer address that only begins with it.
  if (!support_mailbox.empty() && starts_with(url, "mailto:" + support_mailbox + "?")) return url.size() < 8000;
  return false;
}

}  // namespace tessary
