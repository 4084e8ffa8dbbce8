// Icons in memory, and the stock exclamation icon drawn at start.
#include "tavobj/platform/icon.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

// The exclamation sign: a yellow triangle with a dark edge and a dark bar and dot, on a
// transparent background, at the large icon size.
IconImage* MakeExclamationIcon() {
  const int size = kLargeIconSize;
  IconImage* icon = new IconImage;
  icon->width = size;
  icon->height = size;
  icon->bgra.assign(size * size * 4, 0);
  icon->and_mask.assign(size * size, 1);
  icon->stock = true;
  const int apex_x2 = size - 1;  // twice the x of the apex, so that the triangle is symmetric
  for (int y = 2; y < size - 2; ++y) {
    // Half width of the triangle on this row, in half pixels, growing from the apex down.
    int half_width2 = (y - 2) * (size - 2) / (size - 4);
    for (int x = 0; x < size; ++x) {
      int dx2 = std::abs(2 * x - apex_x2);
      if (dx2 > half_width2) continue;
      bool edge = dx2 > half_width2 - 3 || y >= size - 4;
      bool bar = dx2 <= 2 && ((y >= 10 && y <= 20) || (y >= 23 && y <= 25));
      std::uint8_t* pixel = &icon->bgra[(y * size + x) * 4];
      if (edge || bar) {
        pixel[0] = pixel[1] = pixel[2] = 0x20;
      } else {
        pixel[0] = 0x00;
        pixel[1] = 0xD0;
        pixel[2] = 0xFF;
      }
      pixel[3] = 0xFF;
      icon->and_mask[y * size + x] = 0;
    }
  }
  return icon;
}

}  // namespace

HICON CreateIconFromPixels(int width, int height, std::vector<std::uint8_t> bgra,
                           std::vector<std::uint8_t> and_mask) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bgra.size() != pixels * 4 || and_mask.size() != pixels) return nullptr;
  IconImage* icon = new (std::nothrow) IconImage;
  if (icon == nullptr) return nullptr;
  icon->width = width;
  icon->height = height;
  icon->bgra = std::move(bgra);
  icon->and_mask = std::move(and_mask);
  return icon;
}

HICON CopyIcon(HICON icon) {
  if (icon == nullptr) return nullptr;
  return CreateIconFromPixels(icon->width, icon->height, icon->bgra, icon->and_mask);
}

BOOL DestroyIcon(HICON icon) {
  if (icon == nullptr) return FALSE;
  if (!icon->stock) delete icon;
  return TRUE;
}

HICON LoadStockIcon(int id) {
  if (id != IDI_EXCLAMATION) return nullptr;
  static IconImage* const exclamation = MakeExclamationIcon();
  return exclamation;
}
