// Checking a minisign signature with libsodium: Ed25519 over the file
// (legacy "Ed") or over its BLAKE2b-512 hash (prehashed "ED"), the key id,
// and the global signature over the trusted comment.
#pragma once

#include <optional>
#include <string>

namespace tessary {

struct MinisignKey {
  std::string key_id;      // 8 bytes
  std::string public_key;  // 32 bytes
};

// A public key from the text of a minisign public-key file (its key line
// is enough), or from that text in base64 as update settings keep it.
std::optional<MinisignKey> read_minisign_key(const std::string& text);

// Empty when `signature` (the text of a .minisig file) is a valid signature
// of `data` by `key`; otherwise why not.
std::string minisign_verify(const MinisignKey& key, const std::string& signature, const std::string& data);

std::optional<std::string> base64_decode(const std::string& text);

}  // namespace tessary
