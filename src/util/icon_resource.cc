#include "util/icon_resource.h"

#include <algorithm>
#include <cstring>

#include "tavobj/platform/icon.h"

namespace util {
namespace {

constexpr int kMaxIconEdge = 256;

bool ParseDirectory(ByteSpan bytes, std::size_t entry_size, std::vector<IconEntry>* entries) {
  entries->clear();
  std::uint16_t reserved = 1, type = 0, count = 0;
  if (!bytes.ReadU16(0, &reserved) || !bytes.ReadU16(2, &type) || !bytes.ReadU16(4, &count)) return false;
  if (reserved != 0 || type != 1 || count == 0 || !bytes.Contains(6, count * entry_size)) return false;
  entries->reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + i * entry_size;
    std::uint8_t width = 0, height = 0, colors = 0;
    std::uint16_t bit_count = 0;
    IconEntry entry;
    bytes.ReadU8(at, &width);
    bytes.ReadU8(at + 1, &height);
    bytes.ReadU8(at + 2, &colors);
    bytes.ReadU16(at + 6, &bit_count);
    bytes.ReadU32(at + 8, &entry.bytes);
    if (entry_size == 16) {
      bytes.ReadU32(at + 12, &entry.location);
    } else {
      std::uint16_t id = 0;
      bytes.ReadU16(at + 12, &id);
      entry.location = id;
    }
    entry.width = width == 0 ? 256 : width;
    entry.height = height == 0 ? 256 : height;
    entry.color_count = colors;
    entry.bit_count = bit_count;
    entries->push_back(entry);
  }
  return true;
}

// Bits per pixel of an entry, for ranking: the directory's figure, else one derived from its
// palette size.
int DepthOf(const IconEntry& entry) {
  if (entry.bit_count != 0) return entry.bit_count;
  int depth = 0;
  for (int colors = entry.color_count; colors > 1; colors >>= 1) ++depth;
  return entry.color_count == 0 ? 8 : depth;
}

// Decodes a bottom-up 1-bit-per-pixel row set (the AND mask) into one byte a pixel, top row first.
void DecodeMask(ByteSpan mask, int width, int height, std::size_t stride, std::vector<std::uint8_t>* out) {
  out->assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = mask.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) (*out)[static_cast<std::size_t>(y) * width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
}

}  // namespace

bool ParseIconFile(const ByteSource& file, std::vector<IconEntry>* entries) {
  entries->clear();
  std::vector<std::uint8_t> bytes;
  ByteSpan header, directory;
  std::uint16_t count = 0;
  if (!file.Read(0, 6, &bytes, &header) || !header.ReadU16(4, &count)) return false;
  return file.Read(0, 6 + std::size_t{count} * 16, &bytes, &directory) && ParseDirectory(directory, 16, entries);
}

bool ParseGroupIcon(ByteSpan group, std::vector<IconEntry>* entries) { return ParseDirectory(group, 14, entries); }

bool IconFileImage(const ByteSource& file, const IconEntry& entry, std::vector<std::uint8_t>* image) {
  return file.Read(entry.location, entry.bytes, image);
}

int ChooseIconEntry(const std::vector<IconEntry>& entries, int size) {
  int best = -1;
  auto better = [size](const IconEntry& a, const IconEntry& b) {
    // Rank sizes: exact first, then larger ones from the smallest up, then smaller ones from the
    // largest down.
    auto rank = [size](const IconEntry& e) {
      int edge = e.width > e.height ? e.width : e.height;
      if (edge == size) return 0;
      if (edge > size) return edge - size;
      return 1000 + (size - edge);
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return DepthOf(a) > DepthOf(b);
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (best < 0 || better(entries[i], entries[best])) best = static_cast<int>(i);
  }
  return best;
}

bool DecodeIconImage(ByteSpan image, IconPixels* pixels) {
  static const std::uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
  if (image.size() >= 4 && std::memcmp(image.data(), kPng, 4) == 0) return false;
  std::uint32_t header_size = 0, width_field = 0, height_field = 0, compression = 0, colors_used = 0;
  std::uint16_t bit_count = 0;
  if (!image.ReadU32(0, &header_size) || header_size < 40 || header_size > 124 || !image.Contains(0, header_size)) {
    return false;
  }
  image.ReadU32(4, &width_field);
  image.ReadU32(8, &height_field);
  image.ReadU16(14, &bit_count);
  image.ReadU32(16, &compression);
  image.ReadU32(32, &colors_used);
  const int width = static_cast<std::int32_t>(width_field);
  const int height = static_cast<std::int32_t>(height_field) / 2;  // the colour rows and the mask rows
  if (width <= 0 || width > kMaxIconEdge || height <= 0 || height > kMaxIconEdge || compression != 0) return false;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32) return false;

  std::size_t palette_size = 0;
  if (bit_count <= 8) {
    palette_size = std::size_t{1} << bit_count;
    if (colors_used != 0 && colors_used < palette_size) palette_size = colors_used;
  }
  ByteSpan palette, colour_rows, mask_rows;
  const std::size_t stride = (static_cast<std::size_t>(width) * bit_count + 31) / 32 * 4;
  const std::size_t mask_stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  const std::size_t colour_at = header_size + palette_size * 4;
  const std::size_t mask_at = colour_at + stride * height;
  if (!image.Slice(header_size, palette_size * 4, &palette) || !image.Slice(colour_at, stride * height, &colour_rows)) {
    return false;
  }
  const bool has_mask = image.Slice(mask_at, mask_stride * height, &mask_rows);
  // Images with an alpha channel may leave the mask out; the others need it.
  if (!has_mask && bit_count != 32) return false;

  const std::size_t count = static_cast<std::size_t>(width) * height;
  pixels->width = width;
  pixels->height = height;
  pixels->bgra.assign(count * 4, 0);
  if (has_mask) {
    DecodeMask(mask_rows, width, height, mask_stride, &pixels->and_mask);
  } else {
    pixels->and_mask.assign(count, 0);
  }
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = colour_rows.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* out = &pixels->bgra[(static_cast<std::size_t>(y) * width + x) * 4];
      if (bit_count == 32) {
        std::memcpy(out, row + x * 4, 4);
        any_alpha = any_alpha || out[3] != 0;
        continue;
      }
      if (bit_count == 24) {
        std::memcpy(out, row + x * 3, 3);
      } else {
        const int per_byte = 8 / bit_count;
        const int shift = (per_byte - 1 - x % per_byte) * bit_count;
        const std::size_t index = (row[x / per_byte] >> shift) & ((1 << bit_count) - 1);
        if (index < palette_size) std::memcpy(out, palette.data() + index * 4, 3);
      }
      out[3] = 0xFF;
    }
  }
  const std::size_t total = count;
  if (bit_count == 32 && any_alpha) {
    // The alpha channel is the transparency; a missing mask follows it.
    if (!has_mask) {
      for (std::size_t i = 0; i < total; ++i) pixels->and_mask[i] = pixels->bgra[i * 4 + 3] == 0;
    }
  } else {
    // No alpha: the mask decides, as it does for a drawer without alpha.
    for (std::size_t i = 0; i < total; ++i) pixels->bgra[i * 4 + 3] = pixels->and_mask[i] ? 0 : 0xFF;
  }
  return true;
}

HICON MakeIconOfSize(const IconPixels& pixels, int size) {
  if (pixels.width <= 0 || pixels.height <= 0 || size <= 0 ||
      pixels.bgra.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4 ||
      pixels.and_mask.size() != static_cast<std::size_t>(pixels.width) * pixels.height) {
    return nullptr;
  }
  if (pixels.width == size && pixels.height == size) {
    return CreateIconFromPixels(size, size, pixels.bgra, pixels.and_mask);
  }
  const std::size_t count = static_cast<std::size_t>(size) * size;
  std::vector<std::uint8_t> bgra(count * 4), mask(count);
  for (int y = 0; y < size; ++y) {
    const int y0 = y * pixels.height / size;
    const int y1 = std::max(y0 + 1, (y + 1) * pixels.height / size);
    for (int x = 0; x < size; ++x) {
      const int x0 = x * pixels.width / size;
      const int x1 = std::max(x0 + 1, (x + 1) * pixels.width / size);
      // Average colours weighted by alpha, so that transparent pixels do not darken the edges.
      std::uint64_t sum[3] = {0, 0, 0}, alpha = 0, area = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* in = &pixels.bgra[(static_cast<std::size_t>(sy) * pixels.width + sx) * 4];
          for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t{in[c]} * in[3];
          alpha += in[3];
          ++area;
        }
      }
      std::uint8_t* out = &bgra[(static_cast<std::size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) out[c] = alpha ? static_cast<std::uint8_t>(sum[c] / alpha) : 0;
      out[3] = static_cast<std::uint8_t>(alpha / area);
      mask[static_cast<std::size_t>(y) * size + x] = out[3] < 128;
    }
  }
  return CreateIconFromPixels(size, size, std::move(bgra), std::move(mask));
}

}  // namespace util
