#include "util/icon_extract.h"

#include <vector>

#include "tavobj/platform/icon.h"
#include "util/icon_resource.h"
#include "util/ne_image.h"

namespace util {
namespace {

// Makes the icon of `size` from the directory's best image; `image_of` gives an entry's bytes.
template <class ImageOf>
HICON MakeIcon(const std::vector<IconEntry>& entries, int size, ImageOf image_of) {
  const int chosen = ChooseIconEntry(entries, size);
  std::vector<std::uint8_t> image;
  IconPixels pixels;
  if (chosen < 0 || !image_of(entries[chosen], &image) || !DecodeIconImage(ByteSpan(image), &pixels)) return nullptr;
  return MakeIconOfSize(pixels, size);
}

template <class ImageOf>
IconSource MakeBoth(const std::vector<IconEntry>& entries, ImageOf image_of, HICON* large, HICON* small) {
  *large = MakeIcon(entries, kLargeIconSize, image_of);
  *small = MakeIcon(entries, kSmallIconSize, image_of);
  if (*large != nullptr && *small != nullptr) return IconSource::kIcon;
  DestroyIcon(*large);
  DestroyIcon(*small);
  *large = *small = nullptr;
  return IconSource::kNoIcon;
}

}  // namespace

IconSource ExtractFileIcons(const ByteSource& file, int index, HICON* large, HICON* small) {
  *large = *small = nullptr;
  std::vector<IconEntry> entries;
  if (ParseIconFile(file, &entries)) {
    if (index != 0) return IconSource::kNoIcon;
    return MakeBoth(entries,
                    [&](const IconEntry& entry, std::vector<std::uint8_t>* image) {
                      return IconFileImage(file, entry, image);
                    },
                    large, small);
  }
  if (!ExeResources::IsImage(file)) return IconSource::kNotASource;
  ExeResources resources;
  if (!resources.Open(file)) return IconSource::kNoIcon;
  std::vector<std::uint8_t> group;
  bool found = false;
  if (index < 0) {
    found = index >= -0xFFFF &&
            resources.Find(kResourceGroupIcon, ResourceName::FromId(static_cast<std::uint16_t>(-index)), &group);
  } else {
    found = resources.FindAt(kResourceGroupIcon, static_cast<std::size_t>(index), &group);
  }
  if (!found || !ParseGroupIcon(ByteSpan(group), &entries)) return IconSource::kNoIcon;
  return MakeBoth(entries,
                  [&](const IconEntry& entry, std::vector<std::uint8_t>* image) {
                    return entry.location <= 0xFFFF &&
                           resources.Find(kResourceIcon, ResourceName::FromId(static_cast<std::uint16_t>(entry.location)), image);
                  },
                  large, small);
}

}  // namespace util
