// Icons: the images behind the HICON handle.
//
// An icon is one square-or-not image in memory; the platform makes icons from icon resources, icon
// files and the stock set, and the caller that receives one owns it and frees it with DestroyIcon.
// Stock icons are shared: DestroyIcon leaves them alone, so a caller may destroy every icon it was
// given without asking where it came from.
#ifndef TAVOBJ_PLATFORM_ICON_H_
#define TAVOBJ_PLATFORM_ICON_H_

#include <cstdint>
#include <vector>

#include "tavobj/platform/types.h"

// Edge lengths of the platform's large and small icons, in pixels.
constexpr int kLargeIconSize = 32;
constexpr int kSmallIconSize = 16;

// Resource id of the stock exclamation icon.
constexpr int IDI_EXCLAMATION = 32515;

struct IconImage {
  int width = 0;
  int height = 0;
  // width * height pixels of 4 bytes (blue, green, red, alpha; alpha not premultiplied), top row
  // first.
  std::vector<std::uint8_t> bgra;
  // width * height bytes, top row first: 1 where the icon is transparent, 0 where it is drawn;
  // the transparency for a drawer that does not blend with alpha.
  std::vector<std::uint8_t> and_mask;
  // A stock icon shared by everyone; DestroyIcon does not free it.
  bool stock = false;
};

// Makes an icon from pixels and mask laid out as in IconImage. Returns null when a size is not
// between 1 and 4096 or a buffer does not hold exactly width * height pixels. The caller owns
// the icon.
HICON CreateIconFromPixels(int width, int height, std::vector<std::uint8_t> bgra,
                           std::vector<std::uint8_t> and_mask);

// A new icon with the same image as `icon` (never a stock one); null for null.
HICON CopyIcon(HICON icon);

// Frees an icon made by this layer. Null gives FALSE; a stock icon is left as it is (TRUE).
BOOL DestroyIcon(HICON icon);

// The shared stock icon of resource id `id` (only IDI_EXCLAMATION is known), or null.
// Never destroyed; DestroyIcon on it does nothing.
HICON LoadStockIcon(int id);

#endif  // TAVOBJ_PLATFORM_ICON_H_
