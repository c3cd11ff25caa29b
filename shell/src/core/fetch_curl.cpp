// The HTTPS client on libcurl. Redirects are followed here rather than by
// curl, so that each hop is checked: HTTPS only, on the allowed hosts only.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "fetch.hpp"

namespace tessary {

namespace {

// curl_global_init must run once before other curl use; call_once makes concurrent first calls
// wait for it.
void init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State for one hop, shared by the body and header callbacks through the user pointer.
struct Transfer {
  const HttpRequest* request;
  std::string body;
  bool cut = false;
  std::optional<size_t> total;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // A max_bytes of 0 means no limit. Otherwise, with a limit of 10, 8 bytes held and a chunk of 5,
  // only 2 are appended and cut is set.
  const size_t room = t->request->max_bytes ? t->request->max_bytes - t->body.size() : n;
  if (n > room) {
    t->body.append(data, room);
    t->cut = true;
    if (t->request->progress) t->request->progress(t->body.size(), t->total);
    // Returning less than n makes curl stop with CURLE_WRITE_ERROR, which http_get accepts when
    // cut is set.
    return 0;  // stops the transfer; what was read is the answer
  }
  t->body.append(data, n);
  if (t->request->progress) t->request->progress(t->body.size(), t->total);
  return n;
}

// The address a Location header leads to, resolved against the current one.
std::optional<std::string> resolve(const std::string& base, const std::string& location) {
  CURLU* u = curl_url();
  std::optional<std::string> out;
  // Setting the Location on a handle that already holds the base resolves a relative one ("/x",
  // "../y") against it, while an absolute one replaces it.
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) out = full;
    curl_free(full);
  }
  curl_url_cleanup(u);
  return out;
}

// host[:port] of an address as curl reads it, for an exact comparison.
std::optional<std::string> host_and_port(const std::string& url) {
  CURLU* u = curl_url();
  std::optional<std::string> out;
  char *scheme = nullptr, *host = nullptr, *port = nullptr, *user = nullptr;
  // Anything that isn't https, or that carries user info, gives nothing and so is never in
  // allowed_hosts.
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && std::string(scheme) == "https" &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_USER, &user, 0) == CURLUE_NO_USER) {
    std::string h = host;
    // The port is added only when the address states one, so "a.com:443" and "a.com" are different
    // entries.
    if (curl_url_get(u, CURLUPART_PORT, &port, 0) == CURLUE_OK) h += std::string(":") + port;
    out = h;
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_free(user);
  curl_url_cleanup(u);
  return out;
}

}  // namespace

HttpResult http_get(const HttpRequest& request) {
  init_once();
  HttpResult result;
  using clock = std::chrono::steady_clock;
  // One deadline covers every hop; each hop is given only the time left.
  const auto deadline = clock::now() + std::chrono::milliseconds(request.timeout_ms);
  std::string url = request.url;
  for (int hop = 0;; ++hop) {
    auto host = host_and_port(url);
    // The check runs before every hop, the first included, so the starting address must also be
    // allowed.
    if (!host || std::find(request.allowed_hosts.begin(), request.allowed_hosts.end(), *host) == request.allowed_hosts.end()) {
      result.error = hop == 0 ? "the address isn\u2019t one Tessary fetches from"
                              : "the server sent Tessary somewhere it doesn\u2019t fetch from";
      return result;
    }
    const long left = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count());
    if (left <= 0) {
      result.error = "the request timed out";
      return result;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
      result.error = "the network library couldn\u2019t start";
      return result;
    }
    Transfer t{&request, {}, false, std::nullopt};
    curl_slist* headers = nullptr;
    for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    char error_text[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Following redirects is off so that each Location comes back to this loop and is checked
    // there.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, left);
    // Connecting may take up to 15 seconds, but never longer than the time left.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(left, 15000L));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file.c_str());
    // Without signals for time-outs, curl can be used from threads other than the main one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // The announced length, for progress: known once the headers are in.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
      auto* tr = static_cast<Transfer*>(user);
      std::string line(data, size * count);
      const std::string key = "content-length:";
      // The header name is compared without regard to case; stoull skips the space after the colon
      // and stops at "\r\n".
      if (line.size() > key.size() && std::equal(key.begin(), key.end(), line.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
          })) {
        try {
          tr->total = static_cast<size_t>(std::stoull(line.substr(key.size())));
        } catch (...) {
        }
      }
      return size * count;
    });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    std::optional<std::string> content_type = type ? std::optional<std::string>(type) : std::nullopt;
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    std::string next = location ? location : "";
    // The strings from curl_easy_getinfo belong to the handle, so they are copied before the
    // cleanup that follows.
    curl_slist_free_all(headers);
    // A write error caused by the cut is the expected stop and is treated as a normal answer.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.cut)) {
      result.error = error_text[0] ? error_text : curl_easy_strerror(code);
      curl_easy_cleanup(curl);
      return result;
    }
    curl_easy_cleanup(curl);
    // A 3xx without a Location is returned as a plain answer. With max_redirects 5, five redirects
    // are followed and a sixth fails; with 0, any redirect fails.
    if (status >= 300 && status < 400 && !next.empty()) {
      if (hop + 1 > request.max_redirects) {
        result.error = "too many redirects (more than " + std::to_string(request.max_redirects) + ")";
        return result;
      }
      auto resolved = resolve(url, next);
      if (!resolved) {
        result.error = "the server sent Tessary somewhere it doesn\u2019t fetch from";
        return result;
      }
      // The resolved address is checked against allowed_hosts at the top of the next hop before
      // anything is fetched.
      url = *resolved;
      continue;
    }
    // Only the last hop's answer is returned; the bodies of the redirects are dropped.
    result.status = status;
    result.content_type = content_type;
    result.body = std::move(t.body);
    result.cut = t.cut;
    return result;
  }
}

}  // namespace tessary
