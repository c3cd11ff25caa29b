// Updates: signatures made by the minisign tool, the check and download
// against a loopback HTTPS server, and installing over a copy we own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/minisign.hpp"
#include "core/update.hpp"
#include "core/update_install.hpp"
#include "loopback.hpp"

using namespace tessary;
namespace fs = std::filesystem;

namespace {

// Makes a key pair named `name` in `dir` (no password).
void make_key(const std::string& dir, const std::string& name) {
  // Runs `minisign -G -W` to write `<name>.pub` and `<name>.key` into `dir`; since this helper
  // returns void, a failed ASSERT_EQ ends only the helper, and the calling test goes on.
  ASSERT_EQ(scratch::run_quiet("minisign -G -W -p '" + dir + "/" + name + ".pub' -s '" + dir + "/" + name + ".key'"), 0);
}

// Signs a file; `legacy` makes the older signature over the whole file.
std::string sign(const std::string& dir, const std::string& key, const std::string& file, bool legacy,
                 const std::string& comment = "tessary update") {
  // The `.legacy` part keeps the two kinds of signature of one file apart: package.tar.gz gives
  // package.tar.gz.minisig and package.tar.gz.legacy.minisig; the text is read back at once, so a
  // later call writing the same name leaves strings already returned unchanged.
  const std::string sig = file + (legacy ? ".legacy" : "") + ".minisig";
  // `-l` asks for the legacy signature and `-t` sets the trusted comment; EXPECT rather than
  // ASSERT lets the helper still return the file's text, so the failure also shows up in the
  // verify checks.
  EXPECT_EQ(scratch::run_quiet("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + dir + "/" + key + ".key' -m '" +
                               file + "' -x '" + sig + "' -t '" + comment + "'"),
            0);
  return scratch::read_text(sig);
}

// Base64 with `=` padding, the form the settings and manifests carry keys and signatures in: each
// three input bytes become four characters, so a 114-byte text gives 38 groups, 152 characters.
std::string b64(const std::string& text) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Runs only while a whole group of three bytes remains; writing `i + 2 < size` avoids the
  // unsigned wrap that `size - 2` would give for texts shorter than two bytes.
  for (; i + 2 < text.size(); i += 3) {
    // Packs the three bytes big-endian into 24 bits; the shifts 18, 12, 6 and 0 then take four
    // 6-bit indices into `abc`.
    unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
    for (int k = 18; k >= 0; k -= 6) out += abc[(v >> k) & 63];
  }
  // One byte left gives two characters and "==", two bytes left give three characters and "="; a
  // length divisible by three takes neither branch and gets no padding.
  if (i + 1 == text.size()) {
    unsigned v = (unsigned char)text[i] << 16;
    out += abc[(v >> 18) & 63], out += abc[(v >> 12) & 63], out += "==";
  } else if (i + 2 == text.size()) {
    unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
    out += abc[(v >> 18) & 63], out += abc[(v >> 12) & 63], out += abc[(v >> 6) & 63], out += '=';
  }
  return out;
}

std::string replace_line(std::string sig, int line, const std::string& with) {
  size_t start = 0;
  for (int i = 0; i < line; ++i) start = sig.find('\n', start) + 1;
  size_t end = sig.find('\n', start);
  return sig.replace(start, end - start, with);
}

}  // namespace

// Checks signatures made by the minisign tool itself, in both forms, against read_minisign_key and
// minisign_verify, and the reason text returned for each kind of mismatch.
TEST(Minisign, ToolSignaturesVerifyAndChangesAreCaught) {
  scratch::TempDir dir;
  make_key(dir.path(), "ours");
  make_key(dir.path(), "theirs");
  const std::string file = dir / "package.tar.gz";
  scratch::write_text(file, "the new version\n");
  auto key = read_minisign_key(scratch::read_text(dir / "ours.pub"));
  ASSERT_TRUE(key);
  // The settings keep the key file in base64: 152 characters.
  const std::string kept = b64(scratch::read_text(dir / "ours.pub"));
  EXPECT_EQ(kept.size(), 152u);
  // read_minisign_key takes the base64 of the whole .pub text as well as the text itself, and both
  // must give the same public key bytes.
  auto from_kept = read_minisign_key(kept);
  ASSERT_TRUE(from_kept);
  EXPECT_EQ(from_kept->public_key, key->public_key);

  const std::string prehashed = sign(dir.path(), "ours", file, false);
  const std::string legacy = sign(dir.path(), "ours", file, true);
  const std::string other = sign(dir.path(), "theirs", file, false);
  // minisign_verify returns an empty string on success and the reason as text otherwise.
  EXPECT_EQ(minisign_verify(*key, prehashed, "the new version\n"), "");
  EXPECT_EQ(minisign_verify(*key, legacy, "the new version\n"), "");
  struct Case {
    std::string signature, data, why;
  } cases[] = {
      {prehashed, "the new version!\n", "the signature doesn\u2019t match the download"},
      {legacy, "the new version!\n", "the signature doesn\u2019t match the download"},
      {other, "the new version\n", "the signature was made with another key"},
      {replace_line(prehashed, 2, "trusted comment: something else"), "the new version\n",
       "the signature\u2019s trusted comment was changed"},
      {"untrusted comment: x\nnot base64\n", "the new version\n", "the signature isn\u2019t readable"},
  };
  // Streaming the signature after the check prints it when a case fails.
  for (const Case& c : cases) EXPECT_EQ(minisign_verify(*key, c.signature, c.data), c.why) << c.signature;
  // A key line of three characters is too short to hold a key, so no key is returned.
  EXPECT_FALSE(read_minisign_key("untrusted comment: x\nRWQ\n"));
}

// Each test gets a fresh temporary folder holding a test certificate authority, two key pairs and
// two packages, served by a loopback HTTPS server whose root is `files`.
class UpdateServer : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch::make_test_authority(dir_.path(), "Tessary Test CA");
    make_key(dir_.path(), "ours");
    make_key(dir_.path(), "theirs");
    fs::create_directories(dir_ / "files");
    // A package large enough for several progress events.
    std::string package(3u << 20, 'x');
    scratch::write_text(dir_ / "files/good.tar.gz", package);
    scratch::write_text(dir_ / "files/bad.tar.gz", package);
    // The server is made after the files are written, so the packages exist from its first
    // request.
    server_ = std::make_unique<scratch::LoopbackServer>(dir_.path(), dir_ / "files");
  }
  // A manifest for version 2.0.0 whose package is `name`, signed by `key`.
  void publish(const std::string& name, const std::string& key, const std::string& manifest = "linux-x86_64.json") {
    // Signs the package as it is at this moment, so a package rewritten after publish no longer
    // matches its signature; the manifest carries the whole .minisig text in base64.
    std::string sig = sign(dir_.path(), key, dir_ / ("files/" + name), false);
    nlohmann::json m = {{"version", "2.0.0"}, {"notes", "<img src=x onerror=alert(1)> Fixes"}, {"pub_date", "2026-12-01T00:00:00Z"},
                        {"platforms", {{"linux-x86_64", {{"url", base() + "/files/" + name}, {"signature", b64(sig)}}}}}};
    // Giving each manifest its own name lets one test publish several without one overwriting
    // another.
    scratch::write_text(dir_ / ("files/" + manifest), m.dump());
  }
  std::string base() const { return "https://" + server_->host(); }
  // The current version 1.0.1162 is older than the 2.0.0 that publish writes; `hosts` holds only
  // the loopback host, and `public_key` is the raw .pub text, not its base64.
  UpdateSettings settings(const std::string& manifest = "linux-x86_64.json") {
    UpdateSettings s;
    s.manifest_url = base() + "/files/" + manifest;
    s.current = "1.0.1162";
    s.public_key = scratch::read_text(dir_ / "ours.pub");
    s.hosts = {server_->host()};
    s.ca_file = dir_ / "ca.pem";
    return s;
  }
  // Asks the server how many requests `path` has had, through the `/__count` prefix; atoi makes a
  // body that isn't a number count as 0.
  int count(const std::string& path) {
    HttpRequest r;
    r.url = base() + "/__count" + path;
    r.allowed_hosts = {server_->host()};
    r.ca_file = dir_ / "ca.pem";
    return std::atoi(http_get(r).body.c_str());
  }
  scratch::TempDir dir_;
  std::unique_ptr<scratch::LoopbackServer> server_;
};

TEST_F(UpdateServer, TwoFirstChecksMakeOneRequestAndADownloadedUpdateIsAnsweredWithoutOne) {
  publish("good.tar.gz", "ours");
  Updates updates(settings());
  auto first = updates.check(true);
  // The second check(true) returns an empty optional, and the manifest count of 1 below shows it
  // made no request of its own.
  auto second = updates.check(true);
  ASSERT_TRUE(std::holds_alternative<std::optional<UpdateInfo>>(first));
  auto info = std::get<std::optional<UpdateInfo>>(first);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, "2.0.0");
  EXPECT_EQ(info->current, "1.0.1162");
  // Not ready yet, because nothing has been downloaded.
  EXPECT_FALSE(info->ready);
  EXPECT_FALSE(std::get<std::optional<UpdateInfo>>(second));
  EXPECT_EQ(count("/files/linux-x86_64.json"), 1);

  // Two windows download at once: one request, both answered ready, one ready event.
  std::atomic<int> ready_events{0}, progress_events{0};
  std::optional<size_t> last_got;
  auto run = [&] {
    auto got = updates.download([&](size_t got, std::optional<size_t>) { ++progress_events; last_got = got; },
                                [&](const UpdateInfo&) { ++ready_events; });
    EXPECT_TRUE(std::holds_alternative<UpdateInfo>(got));
  };
  // Both threads call download on the same Updates object at once.
  std::thread a(run), b(run);
  a.join();
  b.join();
  // One request for the package, although two downloads were asked for.
  EXPECT_EQ(count("/files/good.tar.gz"), 1);
  EXPECT_EQ(ready_events.load(), 1);
  EXPECT_TRUE(updates.has_package());
  // Progress is told, but not once per piece of data that arrived.
  EXPECT_GE(progress_events.load(), 1);
  // Fewer than 40 events for 3,145,728 bytes means at least about 78,644 bytes per event on
  // average.
  EXPECT_LT(progress_events.load(), 40);
  // The last progress event reports the whole package size.
  EXPECT_EQ(last_got.value_or(0), 3u << 20);

  // After the download, check(false) answers from the kept package: `ready` is set and the
  // manifest count stays at 1.
  auto again = updates.check(false);
  auto ready = std::get<std::optional<UpdateInfo>>(again);
  ASSERT_TRUE(ready);
  EXPECT_TRUE(ready->ready);
  EXPECT_EQ(count("/files/linux-x86_64.json"), 1);
  // take_package hands the package over once; the second call finds nothing.
  auto pkg = updates.take_package();
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->version, "2.0.0");
  EXPECT_FALSE(updates.take_package());
}

TEST_F(UpdateServer, ABadSignatureKeepsNothingAndSendsNoReady) {
  // A loop over a single key; each pass builds its own manifest and Updates object.
  for (const char* key : {"theirs"}) {
    publish("bad.tar.gz", key, "wrong-key.json");
    Updates updates(settings("wrong-key.json"));
    auto checked = updates.check(false);
    ASSERT_TRUE(std::get<std::optional<UpdateInfo>>(checked));
    int ready_events = 0;
    // A null progress callback is accepted.
    auto got = updates.download(nullptr, [&](const UpdateInfo&) { ++ready_events; });
    ASSERT_TRUE(std::holds_alternative<UpdateFailure>(got));
    // The message wraps the same reason that minisign_verify gives for a foreign key as "The
    // update wasn’t kept: … .".
    EXPECT_EQ(std::get<UpdateFailure>(got).message, "The update wasn\u2019t kept: the signature was made with another key.");
    EXPECT_EQ(ready_events, 0);
    EXPECT_FALSE(updates.has_package());
  }
  // A package changed after it was signed.
  publish("good.tar.gz", "ours", "changed.json");
  // The package is rewritten after signing, with the same size but different bytes, so only the
  // content no longer matches.
  scratch::write_text(dir_ / "files/good.tar.gz", std::string(3u << 20, 'y'));
  Updates updates(settings("changed.json"));
  ASSERT_TRUE(std::get<std::optional<UpdateInfo>>(updates.check(false)));
  auto got = updates.download(nullptr, nullptr);
  ASSERT_TRUE(std::holds_alternative<UpdateFailure>(got));
  EXPECT_EQ(std::get<UpdateFailure>(got).message, "The update wasn\u2019t kept: the signature doesn\u2019t match the download.");
  EXPECT_FALSE(updates.has_package());
}

TEST_F(UpdateServer, NoNewerVersionMissingPackageAndStatus) {
  Updates none(settings("absent.json"));
  // A manifest missing from the server gives a failure that names the HTTP status.
  EXPECT_EQ(std::get<UpdateFailure>(none.check(false)).message, "The update server answered with status 404");
  // A download with no successful check before it fails with its own message and makes no request.
  EXPECT_EQ(std::get<UpdateFailure>(none.download(nullptr, nullptr)).message, "No update was found.");
  // A manifest whose version equals the current one makes check return an empty optional, and its
  // empty `platforms` is never consulted.
  scratch::write_text(dir_ / "files/old.json", R"({"version":"1.0.1162","notes":"","platforms":{}})");
  Updates same(settings("old.json"));
  EXPECT_FALSE(std::get<std::optional<UpdateInfo>>(same.check(false)));
}

// Each dotted part is compared as a number: 99 < 1162 makes 1.0.99 older, although as text "9"
// sorts after "1"; in 1.1 against 1.0.9999 the second part decides.
TEST(UpdateVersions, Ordering) {
  EXPECT_TRUE(newer_version("1.0.1163", "1.0.1162"));
  EXPECT_TRUE(newer_version("1.1", "1.0.9999"));
  EXPECT_FALSE(newer_version("1.0.1162", "1.0.1162"));
  EXPECT_FALSE(newer_version("1.0.99", "1.0.1162"));
}

TEST(UpdateInstall, SwapsInAnOwnedCopyAndRefusesBadPackages) {
  scratch::TempDir dir;
  const std::string folder = dir / "program";
  scratch::write_text(folder + "/tessary", "old");
  // The marker file is what makes install_folder_of accept the folder; a path whose folder has no
  // marker gives nothing.
  scratch::write_text(folder + "/" + install_marker, "");
  EXPECT_EQ(install_folder_of(folder + "/tessary").value_or(""), folder);
  EXPECT_FALSE(install_folder_of(dir / "elsewhere/tessary"));

  // The tests may run as root; the folder is then given to a plain user id
  // and the install runs as that user as far as the checks go.
  uid_t me = ::geteuid() == 0 ? 4242 : ::geteuid();
  if (::geteuid() == 0) {
    // The chown is done only as root; otherwise the folder already belongs to the current user.
    ASSERT_EQ(::chown(folder.c_str(), me, me), 0);
  }
  // A good package: the program and its page.
  scratch::write_text(dir / "pkg/tessary", "#!/bin/sh\necho new\n");
  scratch::write_text(dir / "pkg/web/index.html", "<!doctype html>");
  // The good package holds the executable program and web/index.html; `-C pkg .` gives names
  // starting with "./", as the link case's message shows.
  ASSERT_EQ(scratch::run_quiet("chmod +x '" + dir / "pkg/tessary" + "' && tar -czf '" + dir / "good.tar.gz" + "' -C '" +
                               dir / "pkg" + "' ."),
            0);
  // Bad ones: a name leaving the folder, a link, no page.
  scratch::write_text(dir / "evil/x", "x");
  // The transform puts "../" in front of the name, so the entry is ../x.
  ASSERT_EQ(scratch::run_quiet("tar -czf '" + dir / "dotdot.tar.gz" + "' -C '" + dir / "evil" + "' --transform 's,^,../,' x"), 0);
  // The link is archived and then removed, so pkg is left without it for the next package.
  ASSERT_EQ(scratch::run_quiet("cd '" + dir / "pkg" + "' && ln -s /etc/passwd web/link && tar -czf '" + dir / "link.tar.gz" + "' . && rm web/link"), 0);
  // Holds only the program, without its page.
  ASSERT_EQ(scratch::run_quiet("tar -czf '" + dir / "nopage.tar.gz" + "' -C '" + dir / "pkg" + "' tessary"), 0);
  struct Case {
    const char* file;
    const char* why;
  } cases[] = {
      {"dotdot.tar.gz", "the package names a file outside its folder (../x)"},
      {"link.tar.gz", "the package holds something other than files and folders (./web/link)"},
      {"nopage.tar.gz", "the package doesn\u2019t hold the program and its page"},
  };
  // Each refusal leaves the old program, no folder.new, and no dir/x, which is where ../x would
  // land next to the program folder.
  for (const Case& c : cases) {
    EXPECT_EQ(install_update(scratch::read_text(dir / c.file), folder, me), c.why) << c.file;
    EXPECT_EQ(scratch::read_text(folder + "/tessary"), "old");
    EXPECT_FALSE(scratch::exists(folder + ".new"));
    EXPECT_FALSE(scratch::exists(dir / "x"));
  }
  EXPECT_EQ(install_update("not a gzip", folder, me), "the package isn\u2019t a readable .tar.gz");

  // Never as root, and never over a folder someone else owns.
  EXPECT_EQ(install_update(scratch::read_text(dir / "good.tar.gz"), folder, 0), "Tessary doesn\u2019t update itself when it runs as root");
  // me + 1 doesn't own the folder.
  EXPECT_EQ(install_update(scratch::read_text(dir / "good.tar.gz"), folder, me + 1), "the install folder doesn\u2019t belong to this user");
  EXPECT_EQ(scratch::read_text(folder + "/tessary"), "old");
  // An empty string means the install succeeded.
  ASSERT_EQ(install_update(scratch::read_text(dir / "good.tar.gz"), folder, me), "");
  EXPECT_EQ(scratch::read_text(folder + "/tessary"), "#!/bin/sh\necho new\n");
  EXPECT_TRUE(scratch::exists(folder + "/web/index.html"));
  // The marker is still there after the swap, so install_folder_of keeps finding this folder.
  EXPECT_TRUE(scratch::exists(folder + "/" + install_marker));
  EXPECT_FALSE(scratch::exists(folder + ".new"));
  // The program keeps its owner execute bit through the swap.
  EXPECT_TRUE(fs::status(folder + "/tessary").permissions() != fs::perms::none &&
              (fs::status(folder + "/tessary").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

// take_failure_report returns "version (reason)" once and nothing on the next call, and nothing
// before any report was written.
TEST(UpdateInstall, AFailureReportIsReadOnce) {
  scratch::TempDir dir;
  EXPECT_FALSE(take_failure_report(dir / "config"));
  write_failure_report(dir / "config", "2.0.0", "the package isn\u2019t a readable .tar.gz");
  EXPECT_EQ(take_failure_report(dir / "config").value_or(""), "2.0.0 (the package isn\u2019t a readable .tar.gz)");
  EXPECT_FALSE(take_failure_report(dir / "config"));
}
