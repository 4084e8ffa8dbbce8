// Icons as PNG files, so that a browser can show the images of the library's image lists.
//
// The encoder writes 8-bit RGBA images in stored (uncompressed) deflate blocks: icons are a few
// kilobytes, and a file any PNG reader accepts is all that is needed.
#ifndef TAVCTL_SERVE_PNG_IMAGE_H_
#define TAVCTL_SERVE_PNG_IMAGE_H_

#include <string>

#include "tavobj/platform/icon.h"

namespace tavctl::serve {

// The PNG file of `icon`. Where the icon's alpha bytes are all zero (an icon drawn through its
// mask only), the mask gives the transparency. Empty for an icon without pixels.
std::string EncodePng(const IconImage& icon);

}  // namespace tavctl::serve

#endif  // TAVCTL_SERVE_PNG_IMAGE_H_
