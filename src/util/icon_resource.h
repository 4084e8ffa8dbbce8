// Icons as the desktop platform stores them: icon files (.ico), group-icon resources and the
// device-independent bitmaps of their images, read from their bytes.
//
// An icon is a directory of images of several sizes and colour depths. An icon file holds the
// directory and its images; an executable holds the directory as a group-icon resource whose
// entries name separate icon resources. DecodeIconImage turns one image (a bitmap with 1, 4, 8, 24
// or 32 bits per pixel and its transparency mask) into pixels; images kept in the PNG format are not
// decoded. Every offset and length is checked against the bytes given.
#ifndef TAVOBJ_UTIL_ICON_RESOURCE_H_
#define TAVOBJ_UTIL_ICON_RESOURCE_H_

#include <cstdint>
#include <vector>

#include "tavobj/platform/types.h"
#include "util/byte_source.h"
#include "util/byte_span.h"

namespace util {

// One entry of an icon directory.
struct IconEntry {
  int width = 0;   // 1 to 256 (a stored 0 means 256)
  int height = 0;
  int bit_count = 0;    // bits per pixel as the directory gives it (0 when unknown)
  int color_count = 0;  // palette size as the directory gives it (0 for 256 or more)
  std::uint32_t bytes = 0;
  // Icon file: the image's offset in the file. Group-icon resource: the icon resource's id.
  std::uint32_t location = 0;
};

// The entries of an icon file. False when `file` is not one (reserved word 0, type 1, at least one
// entry, the whole directory inside the file).
bool ParseIconFile(const ByteSource& file, std::vector<IconEntry>* entries);

// The entries of a group-icon resource, with the same checks.
bool ParseGroupIcon(ByteSpan group, std::vector<IconEntry>* entries);

// The image in an icon file that `entry` describes, in *image. False when it lies outside the file.
bool IconFileImage(const ByteSource& file, const IconEntry& entry, std::vector<std::uint8_t>* image);

// The index of the entry that best serves an icon of `size` x `size` pixels: an image of that size
// if there is one, else the smallest larger one, else the largest; among images of one size, the
// most colours. -1 for an empty directory.
int ChooseIconEntry(const std::vector<IconEntry>& entries, int size);

// An image decoded to pixels: bgra and and_mask laid out as in platform/icon.h.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
  std::vector<std::uint8_t> and_mask;
};

// Decodes one image. False for a PNG image, a bitmap format not listed above, a size above 256,
// or bytes too short for the size the header claims.
bool DecodeIconImage(ByteSpan image, IconPixels* pixels);

// `pixels` resampled to `size` x `size` (averaged when shrinking, repeated when growing), as a new
// icon that the caller owns; null when pixels is empty.
HICON MakeIconOfSize(const IconPixels& pixels, int size);

}  // namespace util

#endif  // TAVOBJ_UTIL_ICON_RESOURCE_H_
