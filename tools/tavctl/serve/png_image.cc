#include "serve/png_image.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tavctl::serve {
namespace {

std::uint32_t Crc32(const std::string& bytes, size_t begin) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t n = begin; n < bytes.size(); ++n) crc = table[(crc ^ static_cast<unsigned char>(bytes[n])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::string& bytes) {
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutBigEndian32(std::string* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutChunk(std::string* png, const char* type, const std::string& data) {
  PutBigEndian32(png, static_cast<std::uint32_t>(data.size()));
  const size_t crc_begin = png->size();
  png->append(type, 4);
  png->append(data);
  PutBigEndian32(png, Crc32(*png, crc_begin));
}

// A zlib stream of `raw` in stored deflate blocks of at most 65535 bytes each.
std::string StoredZlibStream(const std::string& raw) {
  std::string stream = {0x78, 0x01};
  size_t offset = 0;
  do {
    const size_t length = std::min<size_t>(raw.size() - offset, 65535);
    const bool last = offset + length == raw.size();
    stream.push_back(last ? 1 : 0);
    stream.push_back(static_cast<char>(length & 0xFF));
    stream.push_back(static_cast<char>(length >> 8));
    stream.push_back(static_cast<char>(~length & 0xFF));
    stream.push_back(static_cast<char>((~length >> 8) & 0xFF));
    stream.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  PutBigEndian32(&stream, Adler32(raw));
  return stream;
}

}  // namespace

std::string EncodePng(const IconImage& icon) {
  const size_t pixels = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
  if (icon.width <= 0 || icon.height <= 0 || icon.bgra.size() != pixels * 4) return "";
  bool any_alpha = false;
  for (size_t n = 0; n < pixels; ++n) any_alpha = any_alpha || icon.bgra[n * 4 + 3] != 0;
  const bool use_mask = !any_alpha && icon.and_mask.size() == pixels;

  // Each row: filter type 0 (none), then RGBA.
  std::string raw;
  raw.reserve(pixels * 4 + static_cast<size_t>(icon.height));
  for (int y = 0; y < icon.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < icon.width; ++x) {
      const size_t n = static_cast<size_t>(y) * static_cast<size_t>(icon.width) + static_cast<size_t>(x);
      const std::uint8_t* bgra = &icon.bgra[n * 4];
      const std::uint8_t alpha = use_mask ? (icon.and_mask[n] ? 0 : 255) : bgra[3];
      raw.push_back(static_cast<char>(bgra[2]));
      raw.push_back(static_cast<char>(bgra[1]));
      raw.push_back(static_cast<char>(bgra[0]));
      raw.push_back(static_cast<char>(alpha));
    }
  }

  std::string header;
  PutBigEndian32(&header, static_cast<std::uint32_t>(icon.width));
  PutBigEndian32(&header, static_cast<std::uint32_t>(icon.height));
  header += {8, 6, 0, 0, 0};  // 8 bits a sample, RGBA, deflate, adaptive filters, no interlace

  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(&png, "IHDR", header);
  PutChunk(&png, "IDAT", StoredZlibStream(raw));
  PutChunk(&png, "IEND", "");
  return png;
}

}  // namespace tavctl::serve
