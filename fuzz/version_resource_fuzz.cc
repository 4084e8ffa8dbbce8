// Version information: the tree walk and the value queries over a version resource.
#include <cstdint>
#include <string>

#include "seed_corpus.h"
#include "util/version_resource.h"

TAVOBJ_FUZZ_SEED_CORPUS()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  util::ByteSpan block(data, size);
  util::VersionBlockLength(block);
  util::ByteSpan value;
  if (util::QueryVersionValue(block, "\\VarFileInfo\\Translation", &value) && value.size() > 0) {
    volatile std::uint8_t last = value.data()[value.size() - 1];
    (void)last;
  }
  util::QueryVersionValue(block, "\\", &value);
  std::string text;
  for (const char* path : {"\\StringFileInfo\\040904E4\\ProductName", "\\StringFileInfo\\040704B0\\FileDescription",
                           "\\StringFileInfo\\040904E4\\InternalName", "StringFileInfo\\\\040704E4\\ProductName\\"}) {
    util::QueryVersionText(block, path, &text);
  }
  return 0;
}
