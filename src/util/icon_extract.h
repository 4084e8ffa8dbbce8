// Icons of a file as the shell extracts them: the group icons of an executable (32-bit, 64-bit or
// 16-bit), the icon of an icon file, each at the large and the small size.
#ifndef TAVOBJ_UTIL_ICON_EXTRACT_H_
#define TAVOBJ_UTIL_ICON_EXTRACT_H_

#include "tavobj/platform/types.h"
#include "util/byte_source.h"

namespace util {

enum class IconSource {
  kNotASource,  // neither an executable image nor an icon file
  kNoIcon,      // a source without an icon at that index (or one that cannot be decoded)
  kIcon,        // both icons were made
};

// Extracts icon `index` of `file`, reading its directories and the images it needs: for an
// executable the index-th group icon in the order of its resource directory, or with a negative
// index the group icon whose id is -index; for an icon file index 0. On kIcon, *large (32 x 32) and
// *small (16 x 16) are new icons that the caller owns, each made from the image that suits its
// size best; otherwise both are null.
IconSource ExtractFileIcons(const ByteSource& file, int index, HICON* large, HICON* small);

}  // namespace util

#endif  // TAVOBJ_UTIL_ICON_EXTRACT_H_
