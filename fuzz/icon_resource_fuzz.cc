// Icon resources: extraction of both icon sizes from an executable or icon file, and the decoding
// of a single icon image.
#include <cstdint>
#include <vector>

#include "seed_corpus.h"
#include "tavobj/platform/icon.h"
#include "util/icon_extract.h"
#include "util/icon_resource.h"

TAVOBJ_FUZZ_SEED_CORPUS()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  util::ByteSpan bytes(data, size);
  const util::MemoryBytes file(bytes);
  for (int index : {0, 1, -1}) {
    HICON large = nullptr, small = nullptr;
    util::ExtractFileIcons(file, index, &large, &small);
    DestroyIcon(large);
    DestroyIcon(small);
  }
  util::IconPixels pixels;
  if (util::DecodeIconImage(bytes, &pixels)) DestroyIcon(util::MakeIconOfSize(pixels, kSmallIconSize));
  std::vector<util::IconEntry> entries;
  util::ParseGroupIcon(bytes, &entries);
  return 0;
}
