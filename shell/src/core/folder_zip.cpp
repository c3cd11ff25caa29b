/*
 * Packs every regular file under a folder into one uncompressed ZIP archive held in memory. The
 * walk collects entries, skipping links and not entering linked folders, and sorts them by
 * relative path. Each file's local header and bytes are then written, with its CRC-32, size and
 * offset recorded in its Entry. A second pass writes the central directory from those records, and
 * an end record closes the archive. Any failure returns a ZipError message instead of a partial
 * archive.
 */
#include "folder_zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "safe_write.hpp"

namespace fs = std::filesystem;

namespace tessary {

namespace {

// ZIP fields are little-endian: put16 of 20 appends 0x14, 0x00.
void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct Entry {
  std::string rel;
  fs::path path;
  uint32_t crc = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

constexpr uint16_t version_needed = 20;
constexpr uint16_t utf8_flag = 0x0800;

}  // namespace

std::variant<std::string, ZipError> zip_folder(const std::string& folder, size_t max_files) {
  std::vector<Entry> entries;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  if (ec) return ZipError{"Couldn\u2019t open " + folder + ": " + ec.message()};
  for (auto end = fs::recursive_directory_iterator(); it != end; it.increment(ec)) {
    if (ec) return ZipError{"Couldn\u2019t open " + folder + ": " + ec.message()};
    const fs::directory_entry& de = *it;
    if (de.is_symlink(ec)) {
      // A link to a folder must not pull that folder's files into the archive, so recursion into
      // it is switched off.
      if (de.is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!de.is_regular_file(ec)) continue;
    // The check runs before the push, so with max_files 65535 exactly 65535 files fit and the
    // 65536th fails.
    if (entries.size() >= max_files) return ZipError{too_big_message};
    entries.push_back({fs::relative(de.path(), folder).generic_string(), de.path()});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rel < b.rel; });

  std::string out;
  for (Entry& e : entries) {
    std::ifstream in(e.path, std::ios::binary);
    if (!in) return ZipError{"Couldn\u2019t open " + e.path.string() + ": " + system_error_text(errno)};
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each check runs before this entry's header, so its offset fits 32 bits and its name fits the
    // 16-bit length field.
    if (data.size() > UINT32_MAX || out.size() > UINT32_MAX || e.rel.size() > UINT16_MAX) {
      return ZipError{too_big_message};
    }
    e.size = static_cast<uint32_t>(data.size());
    // zlib takes lengths as uInt; feed large files in pieces.
    uLong crc = crc32(0L, Z_NULL, 0);
    // Chunks of 1u << 30 bytes (1 GiB): a 3 GiB file takes three crc32 calls, and larger than 4
    // GiB was already refused.
    for (size_t at = 0; at < data.size(); at += 1u << 30) {
      size_t n = std::min<size_t>(data.size() - at, 1u << 30);
      crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(n));
    }
    e.crc = static_cast<uint32_t>(crc);
    // The central directory record points back to this local header by this offset.
    e.offset = static_cast<uint32_t>(out.size());
    // Local file header: method 0 means stored, so the compressed and uncompressed sizes are the
    // same value.
    put32(out, 0x04034b50);
    put16(out, version_needed);
    put16(out, utf8_flag);
    put16(out, 0);  // stored
    put16(out, 0);  // time
    put16(out, 0);  // date
    put32(out, e.crc);
    put32(out, e.size);
    put32(out, e.size);
    put16(out, static_cast<uint16_t>(e.rel.size()));
    put16(out, 0);
    out += e.rel;
    out += data;
  }
  if (out.size() > UINT32_MAX) return ZipError{too_big_message};
  // The central directory starts right after the last file's data; the check above keeps this
  // offset within 32 bits.
  const uint32_t central_start = static_cast<uint32_t>(out.size());
  for (const Entry& e : entries) {
    // Central directory header, repeating each entry's CRC, sizes and name, plus its local header
    // offset.
    put32(out, 0x02014b50);
    put16(out, version_needed);
    put16(out, version_needed);
    put16(out, utf8_flag);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, e.crc);
    put32(out, e.size);
    put32(out, e.size);
    put16(out, static_cast<uint16_t>(e.rel.size()));
    put16(out, 0);  // extra
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, e.offset);
    out += e.rel;
  }
  if (out.size() > UINT32_MAX) return ZipError{too_big_message};
  const uint32_t central_size = static_cast<uint32_t>(out.size()) - central_start;
  // End of central directory record: disk numbers 0, the entry count for this disk and in total,
  // the directory's size and start, and no comment.
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint16_t>(entries.size()));
  put16(out, static_cast<uint16_t>(entries.size()));
  put32(out, central_size);
  put32(out, central_start);
  put16(out, 0);
  return out;
}

}  // namespace tessary
