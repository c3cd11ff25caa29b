// The listing and cover fetch: the input checks, and the real client against
// a loopback HTTPS server with its own test authority.
#include <gtest/gtest.h>

#include "core/fetch.hpp"
#include "loopback.hpp"

using namespace tessary;

namespace {

// Returns the failure's message, or "" on success, so a mismatch in the tests prints the reason.
std::string failure(const Fetched& f) {
  auto* e = std::get_if<FetchFailure>(&f);
  return e ? e->message : "";
}

class Loopback : public ::testing::Test {
 protected:
  // One authority and one loopback server serve the whole suite. They are deleted in reverse
  // order, so the server goes before the folder holding its files.
  static void SetUpTestSuite() {
    dir_ = new scratch::TempDir();
    scratch::make_test_authority(dir_->path(), "Tessary Test CA");
    server_ = new scratch::LoopbackServer(dir_->path());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  // Both the store host and the first image host point at the loopback server. Only the test
  // authority's ca.pem is trusted, and the .invalid host never resolves.
  static NetConfig config() {
    NetConfig c;
    c.store_host = server_->host();
    c.image_hosts = {server_->host(), "images.invalid"};
    c.ca_file = dir_->path() + "/ca.pem";
    return c;
  }
  static std::string images() { return "https://" + server_->host() + "/images/I/"; }
  static inline scratch::TempDir* dir_ = nullptr;
  static inline scratch::LoopbackServer* server_ = nullptr;
};

}  // namespace

TEST(FetchChecks, AsinStoreAndImageAddresses) {
  // An ASIN is trimmed and upper-cased, then must be exactly 10 ASCII letters and digits. A
  // marketplace must match exactly, in lower case and without spaces.
  EXPECT_EQ(clean_asin("  b0d1qz8z2y \n").value_or(""), "B0D1QZ8Z2Y");
  for (const char* bad : {"B0D1QZ8Z2", "B0D1QZ8Z2Y-", "B0D1QZ8Z2Ö", "B0D1 QZ8Z2Y", ""}) EXPECT_FALSE(clean_asin(bad)) << bad;
  EXPECT_TRUE(is_marketplace("co.uk"));
  for (const char* bad : {"CO.UK", "uk", "co.uk ", "com/evil"}) EXPECT_FALSE(is_marketplace(bad)) << bad;

  NetConfig c;
  c.image_hosts = {"m.media-amazon.com"};
  EXPECT_TRUE(is_image_address("https://m.media-amazon.com/images/I/81abc.jpg", c));
  // An image address must use https and an exactly matching host in lower case. Its path must sit
  // under /images/, with no "..", no space and no longer host built on the real one.
  for (const char* bad : {"https://m.media-amazon.com/images/I/../x.jpg", "https://m.media-amazon.com/images/..x.jpg",
                          "http://m.media-amazon.com/images/I/x.jpg", "https://m.media-amazon.com.evil.example/images/x.jpg",
                          "https://evil.example/images/x.jpg", "https://m.media-amazon.com/img/x.jpg",
                          "https://m.media-amazon.com/images/I/x y.jpg", "https://M.MEDIA-AMAZON.COM/images/x.jpg"}) {
    EXPECT_FALSE(is_image_address(bad, c)) << bad;
  }

  // No request is made for input that fails its check.
  int asked = 0;
  // The request function is injected and counts its calls, so asked == 0 shows that all three
  // checks failed before any request was made.
  StoreFetch fetch(c, [&](const HttpRequest&) {
    ++asked;
    return HttpResult{};
  });
  EXPECT_EQ(failure(fetch.listing("B0D1QZ8Z2", "com")), "An ASIN is 10 letters and numbers, like B0D1QZ8Z2Y.");
  EXPECT_EQ(failure(fetch.listing("B0D1QZ8Z2Y", "uk")), "That Amazon store isn\u2019t one Tessary knows.");
  EXPECT_EQ(failure(fetch.image("https://evil.example/images/x.jpg")), "That picture isn\u2019t on Amazon\u2019s image servers.");
  EXPECT_EQ(asked, 0);
}

TEST(FetchChecks, TextCutAtTheLimit) {
  // The second argument says whether the text was cut at a limit. Only then is an incomplete
  // sequence at the end dropped; invalid bytes anywhere else always fail.
  EXPECT_EQ(utf8_text("ab\xE2\x82", true).value_or("?"), "ab");      // € split by the cut: dropped
  EXPECT_FALSE(utf8_text("ab\xE2\x82", false));                       // the same at the real end: invalid
  EXPECT_FALSE(utf8_text("a\xFF" "b", true));                         // invalid inside: always fails
  EXPECT_FALSE(utf8_text("a\xE2\x28" "b", true));
  EXPECT_FALSE(utf8_text("\xED\xA0\x80", false));                     // a surrogate
  EXPECT_EQ(utf8_text("\xC3\xA9\xE2\x82\xAC", false).value_or("?"), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(media_type(std::nullopt), "text/plain");
  // The media type is trimmed and lower-cased, and its parameters are dropped; a missing header
  // counts as text/plain.
  EXPECT_EQ(media_type(" Image/PNG ; q=1"), "image/png");
}

TEST_F(Loopback, ListingAnswersAndFailures) {
  StoreFetch fetch(config());
  // Spaces and lower case are accepted here, and the server echoes the request headers joined by
  // '|' in its body.
  auto ok = fetch.listing(" b000000001 ", "com");
  ASSERT_TRUE(std::holds_alternative<std::string>(ok)) << failure(ok);
  EXPECT_NE(std::get<std::string>(ok).find("Dark Harbour"), std::string::npos);
  // The stated headers reached the server.
  EXPECT_NE(std::get<std::string>(ok).find("Version/17.5 Safari/605.1.15|text/html,application/xhtml+xml|en-US,en;q=0.9"), std::string::npos);

  EXPECT_EQ(failure(fetch.listing("B000000404", "com")), "Amazon has no book with that ASIN in this store.");
  EXPECT_EQ(failure(fetch.listing("B000000503", "com")), "Amazon didn\u2019t answer (error 503). Try again in a while.");
  EXPECT_EQ(failure(fetch.listing("B0000BADU8", "com")), "stream did not contain valid UTF-8");
}

TEST_F(Loopback, RedirectsAreCountedAndStayOnHttpsAndTheHost) {
  StoreFetch fetch(config());
  // Five redirects are followed and a sixth fails. A redirect to plain http or to another host is
  // refused.
  auto five = fetch.listing("B00000HOP5", "com");
  ASSERT_TRUE(std::holds_alternative<std::string>(five)) << failure(five);
  EXPECT_EQ(std::get<std::string>(five), "<p>arrived</p>");
  EXPECT_EQ(failure(fetch.listing("B00000HOP6", "com")), "Couldn\u2019t reach Amazon: too many redirects (more than 5)");
  for (const char* asin : {"B0000HTTP0", "B0000OTHER"}) {
    EXPECT_EQ(failure(fetch.listing(asin, "com")),
              "Couldn\u2019t reach Amazon: the server sent Tessary somewhere it doesn\u2019t fetch from")
        << asin;
  }
}

TEST_F(Loopback, OversizeBodyEndingInASplitCharacterIsCutCleanly) {
  StoreFetch fetch(config());
  auto big = fetch.listing("B000000BIG", "com");
  ASSERT_TRUE(std::holds_alternative<std::string>(big)) << failure(big);
  const std::string& text = std::get<std::string>(big);
  // The body is over the limit and ends in a split character, which is dropped, leaving
  // listing_max_bytes - 1 bytes, all 'a'.
  EXPECT_EQ(text.size(), listing_max_bytes - 1);
  EXPECT_EQ(text.find_first_not_of('a'), std::string::npos);
}

TEST_F(Loopback, StallTimesOutAndAnUntrustedServerIsRefused) {
  HttpRequest req;
  req.url = "https://" + server_->host() + "/dp/B0000STALL";
  req.allowed_hosts = {server_->host()};
  req.ca_file = config().ca_file;
  req.timeout_ms = 1500;
  const auto start = std::chrono::steady_clock::now();
  HttpResult stalled = http_get(req);
  // "imed out" matches both "timed out" and "Timed out". The 5 s bound shows the 1500 ms timeout
  // took effect.
  EXPECT_NE(stalled.error.find("imed out"), std::string::npos) << stalled.error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // Another authority's certificate is not trusted: verification is always on.
  scratch::TempDir other;
  scratch::make_test_authority(other.path(), "Someone Else");
  req.url = "https://" + server_->host() + "/dp/B000000001";
  // The server's certificate is not signed by this other authority, so the request fails before
  // any status is received.
  req.ca_file = other.path() + "/ca.pem";
  req.timeout_ms = 5000;
  HttpResult untrusted = http_get(req);
  EXPECT_FALSE(untrusted.error.empty());
  EXPECT_EQ(untrusted.status, 0);
}

TEST_F(Loopback, CoverPictures) {
  StoreFetch fetch(config());
  auto png = fetch.image(images() + "cover.png");
  ASSERT_TRUE(std::holds_alternative<std::string>(png)) << failure(png);
  EXPECT_EQ(std::get<std::string>(png).substr(1, 3), "PNG");
  EXPECT_EQ(failure(fetch.image(images() + "notype.jpg")), "Amazon didn\u2019t send a picture.");
  EXPECT_EQ(failure(fetch.image(images() + "untyped.jpg")), "Amazon didn\u2019t send a picture.");
  EXPECT_EQ(failure(fetch.image(images() + "missing.jpg")), "Couldn\u2019t fetch the cover: the server answered with status 404");
}
