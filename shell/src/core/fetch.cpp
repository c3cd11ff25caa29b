/*
 * Checks what the page asks to fetch, then turns the HTTP answer into text, bytes or a message for
 * it. listing cleans the ASIN and checks the store ending before building the product address from
 * the configured host pattern, and lets redirects stay only on that host. image admits only HTTPS
 * addresses under /images/ on the configured image hosts and asks for an image media type. Both
 * send their request through the injected get_, and a listing body cut at its limit is still
 * accepted.
 */
#include "fetch.hpp"

#include <algorithm>
#include <array>

namespace tessary {

namespace {

// Only these endings can replace "{store}" in the listing host, so no other store ever reaches an
// address.
constexpr std::array<const char*, 15> marketplaces{"com", "co.uk", "ca", "com.au", "de", "fr", "es", "it",
                                                   "nl", "se", "pl", "co.jp", "in", "com.br", "com.mx"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string replace_all(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Length of the valid UTF-8 sequence at `at`, 0 when it is invalid, and
// -1 when the text ends inside an otherwise valid sequence.
int utf8_sequence(const std::string& s, size_t at) {
  // Bytes are read as unsigned so the comparisons with 0x80 and above hold where char is signed.
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(at);
  if (c < 0x80) return 1;
  int len;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are excluded because they could only start overlong two-byte encodings.
  if (c >= 0xC2 && c <= 0xDF) len = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // E0 needs a second byte of at least A0 to rule out overlong forms; ED needs at most 9F to
    // rule out surrogates.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    // F0 with at least 90 rules out overlong forms; F4 with at most 8F keeps the code point at or
    // below U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else return 0;
  for (int k = 1; k < len; ++k) {
    // The end of the text only counts as -1 when the bytes before it were valid: "\xE2\x82" at the
    // end gives -1, but "\xE2\x41" gives 0.
    if (at + k >= s.size()) return -1;
    unsigned char x = b(at + k);
    if (x < (k == 1 ? lo : 0x80) || x > (k == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

}  // namespace

// " b0d1qz8z2y\n" gives "B0D1QZ8Z2Y"; an inner space, a punctuation mark or a non-ASCII byte gives
// nothing.
std::optional<std::string> clean_asin(const std::string& text) {
  size_t a = 0, z = text.size();
  while (a < z && is_space(text[a])) ++a;
  while (z > a && is_space(text[z - 1])) --z;
  std::string asin = text.substr(a, z - a);
  if (asin.size() != 10) return std::nullopt;
  for (char& c : asin) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  return asin;
}

bool is_marketplace(const std::string& store) {
  return std::find(marketplaces.begin(), marketplaces.end(), store) != marketplaces.end();
}

std::optional<std::string> https_host_of(const std::string& url) {
  const std::string scheme = "https://";
  if (url.rfind(scheme, 0) != 0) return std::nullopt;
  size_t end = url.find('/', scheme.size());
  std::string host = url.substr(scheme.size(), end == std::string::npos ? std::string::npos : end - scheme.size());
  if (host.empty()) return std::nullopt;
  return host;
}

bool is_image_address(const std::string& url, const NetConfig& config) {
  auto host = https_host_of(url);
  if (!host) return false;
  // The comparison is exact, so the port has to match a configured entry as well.
  if (std::find(config.image_hosts.begin(), config.image_hosts.end(), *host) == config.image_hosts.end()) return false;
  const std::string rest = url.substr(std::string("https://").size() + host->size());
  // The ".." test covers the whole address, not only the path.
  if (rest.rfind("/images/", 0) != 0 || url.find("..") != std::string::npos) return false;
  // Nothing that could change how the address is read further on.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F || c == '\\') return false;
  }
  return true;
}

std::optional<std::string> utf8_text(std::string body, bool cut) {
  for (size_t i = 0; i < body.size();) {
    int n = utf8_sequence(body, i);
    // Only an unfinished final sequence gives -1, and it is forgiven only when the body was cut:
    // with cut false, the same body fails.
    if (n == -1 && cut) {
      body.resize(i);  // the limit split this character; the rest was never read
      break;
    }
    if (n <= 0) return std::nullopt;
    i += static_cast<size_t>(n);
  }
  return body;
}

std::string media_type(const std::optional<std::string>& header) {
  // A missing header counts as "text/plain"; "Image/JPEG ; x=1" gives "image/jpeg".
  std::string t = header ? header->substr(0, header->find(';')) : "text/plain";
  size_t a = 0, z = t.size();
  while (a < z && is_space(t[a])) ++a;
  while (z > a && is_space(t[z - 1])) --z;
  t = t.substr(a, z - a);
  for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return t;
}

Fetched StoreFetch::listing(const std::string& asin_text, const std::string& store) const {
  auto asin = clean_asin(asin_text);
  // Both checks run before any request, so bad input fails without using the network.
  if (!asin) return FetchFailure{asin_message};
  if (!is_marketplace(store)) return FetchFailure{store_message};
  HttpRequest req;
  const std::string host = replace_all(config_.store_host, "{store}", store);
  req.url = "https://" + host + "/dp/" + *asin;
  req.headers = {
      "User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
      "Version/17.5 Safari/605.1.15",
      "Accept: text/html,application/xhtml+xml", "Accept-Language: en-US,en;q=0.9"};
  req.timeout_ms = 25000;
  req.max_redirects = 5;
  req.max_bytes = listing_max_bytes;
  req.allowed_hosts = {host};
  req.ca_file = config_.ca_file;
  HttpResult res = get_(req);
  // A set error means no response came at all, so the status is only read after it.
  if (!res.error.empty()) return FetchFailure{"Couldn\u2019t reach Amazon: " + res.error};
  // 404 is checked before the general range so that a missing book gets its own message.
  if (res.status == 404) return FetchFailure{"Amazon has no book with that ASIN in this store."};
  if (res.status < 200 || res.status > 299) {
    return FetchFailure{"Amazon didn\u2019t answer (error " + std::to_string(res.status) + "). Try again in a while."};
  }
  auto text = utf8_text(std::move(res.body), res.cut);
  if (!text) return FetchFailure{not_utf8_message};
  return *text;
}

Fetched StoreFetch::image(const std::string& url) const {
  if (!is_image_address(url, config_)) return FetchFailure{image_host_message};
  HttpRequest req;
  req.url = url;
  req.timeout_ms = 30000;
  req.max_redirects = 3;
  req.max_bytes = image_max_bytes;
  // Redirects may move between any of the configured image hosts.
  req.allowed_hosts = config_.image_hosts;
  req.ca_file = config_.ca_file;
  HttpResult res = get_(req);
  if (!res.error.empty()) return FetchFailure{"Couldn\u2019t fetch the cover: " + res.error};
  if (res.status < 200 || res.status > 299) {
    return FetchFailure{"Couldn\u2019t fetch the cover: the server answered with status " + std::to_string(res.status)};
  }
  // With no content type the media type is "text/plain", so the answer fails here.
  if (media_type(res.content_type).rfind("image/", 0) != 0) return FetchFailure{not_a_picture_message};
  return std::move(res.body);
}

}  // namespace tessary
