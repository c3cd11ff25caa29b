// Fetching a store's product page and its cover for the listing import: the
// checks on what the page asks for, and one HTTPS client with time-outs,
// redirect rules and bounded bodies.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessary {

// Where the shell may fetch from; fixed at build time (tests point the
// hosts at a loopback server and trust its test authority).
struct NetConfig {
  std::string store_host = "www.amazon.{store}";  // "{store}" is the marketplace ending
  std::vector<std::string> image_hosts;
  std::string update_host;
  std::string update_key;  // the minisign public key file, in base64
  std::string version;     // the version this program is
  std::string ca_file;  // the test server's authority instead of the system's; empty = the system's
};

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  long timeout_ms = 30000;           // for the whole request, redirects included
  int max_redirects = 0;
  size_t max_bytes = 0;              // the body is cut here; not an error
  std::vector<std::string> allowed_hosts;  // redirects stay on these (host[:port], exact)
  std::string ca_file;
  // Called as data arrives: bytes so far, and the announced length when known.
  std::function<void(size_t, std::optional<size_t>)> progress;
};

struct HttpResult {
  std::string error;  // set when no response was had (connection, time-out, refused redirect)
  long status = 0;
  std::optional<std::string> content_type;
  std::string body;
  bool cut = false;  // the body was longer than max_bytes
};

HttpResult http_get(const HttpRequest& request);

inline constexpr size_t listing_max_bytes = 8u << 20;
inline constexpr size_t image_max_bytes = 20u << 20;

inline constexpr const char* asin_message = "An ASIN is 10 letters and numbers, like B0D1QZ8Z2Y.";
inline constexpr const char* store_message = "That Amazon store isn\u2019t one Tessary knows.";
inline constexpr const char* image_host_message = "That picture isn\u2019t on Amazon\u2019s image servers.";
inline constexpr const char* not_a_picture_message = "Amazon didn\u2019t send a picture.";
inline constexpr const char* not_utf8_message = "stream did not contain valid UTF-8";

// The ASIN trimmed and in upper case, or nothing when it isn't 10 ASCII letters and digits.
std::optional<std::string> clean_asin(const std::string& text);
bool is_marketplace(const std::string& store);
// "https://" + host[:port] + rest, split; nothing when it isn't such an address.
std::optional<std::string> https_host_of(const std::string& url);
bool is_image_address(const std::string& url, const NetConfig& config);
// The text of a body cut at a limit: a character split by the cut is
// dropped; any other invalid byte fails.
std::optional<std::string> utf8_text(std::string body, bool cut);
// The media type of a content-type header: up to the first ";", trimmed, lower case.
std::string media_type(const std::optional<std::string>& header);

// Both answer the text or bytes, or a message for the page.
struct FetchFailure {
  std::string message;
};
using Fetched = std::variant<std::string, FetchFailure>;

class StoreFetch {
 public:
  explicit StoreFetch(NetConfig config, std::function<HttpResult(const HttpRequest&)> get = http_get)
      : config_(std::move(config)), get_(std::move(get)) {}
  Fetched listing(const std::string& asin, const std::string& store) const;
  Fetched image(const std::string& url) const;

 private:
  NetConfig config_;
  std::function<HttpResult(const HttpRequest&)> get_;
};

}  // namespace tessary
