// Executable headers: the signature, platform and machine readers over a file in memory, and the
// resources of a 32-bit, 64-bit or 16-bit image.
#include <cstdint>
#include <vector>

#include "seed_corpus.h"
#include "tavobj/platform/file.h"
#include "util/exe_header.h"
#include "util/ne_image.h"

TAVOBJ_FUZZ_SEED_CORPUS()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMemFile file(std::vector<BYTE>(data, data + size));
  if (util::ReadExeSignature(file) == util::kSignaturePE) {
    ULONG after_signature = file.GetPosition();
    util::ReadPePlatform(file);
    file.Seek(static_cast<LONG>(after_signature), CFile::begin);
    util::ReadPeMachine(file);
  }
  util::MemoryBytes input{util::ByteSpan(data, size)};
  util::ExeResources resources;
  if (resources.Open(input)) {
    for (std::uint16_t type : {util::kResourceGroupIcon, util::kResourceIcon, util::kResourceVersion}) {
      // A few entries by index and by name: enough to reach every reading path.
      std::vector<util::ResourceName> names = resources.Names(type);
      for (std::size_t i = 0; i < names.size() && i < 8; ++i) {
        std::vector<std::uint8_t> found;
        resources.FindAt(type, i, &found);
        resources.Find(type, names[i], &found);
      }
    }
  }
  return 0;
}
