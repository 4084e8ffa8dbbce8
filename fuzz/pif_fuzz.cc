// Program information files: the basic section's fields.
#include <cstdint>

#include "components/pif_file.h"
#include "seed_corpus.h"

TAVOBJ_FUZZ_SEED_CORPUS()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  components::PifData pif;
  components::ParsePif(util::ByteSpan(data, size), &pif);
  return 0;
}
