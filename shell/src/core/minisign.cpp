/*
 * Reads minisign public keys and checks minisign signatures with libsodium, which is set up once
 * on first use. read_minisign_key takes the key file text, or that text in base64, and returns the
 * 8-byte key id and 32-byte Ed25519 key. minisign_verify checks the four-line layout, the method
 * and the key id, verifies the signature over the data or its BLAKE2b hash, and then verifies the
 * global signature over that signature plus the trusted comment. It returns an empty string on
 * success and a reason otherwise.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

namespace tessary {

namespace {

void sodium_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();  // no safe way on without it
  });
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), z = s.find_last_not_of(" \t\r\n");
  // When no character is kept, a is npos and the result is empty, so z is never used.
  return a == std::string::npos ? std::string() : s.substr(a, z - a + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace

std::optional<std::string> base64_decode(const std::string& text) {
  sodium_once();
  // Decoded base64 is never longer than its text, so text.size() bytes are always enough.
  std::string out(text.size(), '\0');
  size_t len = 0;
  const char* end = nullptr;
  // Spaces and line breaks are ignored; the end check refuses text where sodium stopped early on a
  // character it couldn't read.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), " \r\n",
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

std::optional<MinisignKey> read_minisign_key(const std::string& raw) {
  std::string text = raw;
  // A single line without the comment marker may be the whole key file in base64; its decoded form
  // is used only if it contains the marker, otherwise the line is read as a bare key.
  if (text.find("untrusted comment:") == std::string::npos && lines_of(text).size() == 1) {
    // The settings keep the whole key file in base64; a bare key line is 56 characters.
    if (auto decoded = base64_decode(trim(text)); decoded && decoded->find("untrusted comment:") != std::string::npos) {
      text = *decoded;
    }
  }
  for (const std::string& line : lines_of(text)) {
    if (line.rfind("untrusted comment:", 0) == 0) continue;
    auto bin = base64_decode(line);
    // The first non-comment line decides: 2 bytes "Ed", 8 bytes of key id and 32 bytes of key make
    // 42; later lines are never read.
    if (!bin || bin->size() != 42 || bin->compare(0, 2, "Ed") != 0) return std::nullopt;
    return MinisignKey{bin->substr(2, 8), bin->substr(10, 32)};
  }
  return std::nullopt;
}

std::string minisign_verify(const MinisignKey& key, const std::string& signature, const std::string& data) {
  sodium_once();
  auto lines = lines_of(signature);
  // Expected lines: untrusted comment, signature, trusted comment, global signature; blank lines
  // were dropped by lines_of.
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0 || lines[2].rfind("trusted comment: ", 0) != 0) {
    return "the signature isn\u2019t readable";
  }
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes are 2 for the method, 8 for the key id and 64 for the Ed25519 signature.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return "the signature isn\u2019t readable";
  const std::string alg = sig->substr(0, 2);
  if (alg != "Ed" && alg != "ED") return "the signature uses an unknown method";
  if (sig->compare(2, 8, key.key_id) != 0) return "the signature was made with another key";
  const auto* pk = reinterpret_cast<const unsigned char*>(key.public_key.data());
  const auto* s = reinterpret_cast<const unsigned char*>(sig->data() + 10);

  std::string message = data;
  if (alg == "ED") {
    // The prehashed form signs the 64-byte unkeyed BLAKE2b hash of the data, not the data itself.
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    message.assign(reinterpret_cast<char*>(hash), sizeof hash);
  }
  if (crypto_sign_verify_detached(s, reinterpret_cast<const unsigned char*>(message.data()), message.size(), pk) != 0) {
    return "the signature doesn\u2019t match the download";
  }
  // The trusted comment is signed together with the signature.
  const std::string trusted = lines[2].substr(std::string("trusted comment: ").size());
  // The global signature covers the 64 signature bytes followed by the trusted comment text after
  // its prefix.
  std::string signed_comment = sig->substr(10, 64) + trusted;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  pk) != 0) {
    return "the signature\u2019s trusted comment was changed";
  }
  return "";
}

}  // namespace tessary
