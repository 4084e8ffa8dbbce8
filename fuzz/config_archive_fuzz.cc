// Configuration archives: the whole loader (the archive's primitives and class tags, every model
// class's Serialize, the checks on the tree). A configuration that loads must archive again and
// load from that archive to the same bytes, or storing and loading disagree about the layout.
// Loaded items bring their paths into local form, which reads the platform's registry and path
// tables: the platform layer is pointed at a temporary root of its own first.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "delivery/config_archive.h"
#include "platform/settings.h"
#include "seed_corpus.h"

TAVOBJ_FUZZ_SEED_CORPUS()

namespace {

bool UseTemporaryRoot() {
  char pattern[] = "/tmp/tavobj-fuzz-XXXXXX";
  const char* folder = mkdtemp(pattern);
  if (!folder) std::abort();
  platform::Settings::SetRoot(folder);
  return true;
}

std::vector<BYTE> Archived(CConfigurationObj& config) {
  CMemFile file;
  if (!delivery::StoreConfiguration(config, file, nullptr)) std::abort();
  return file.GetData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool rooted = UseTemporaryRoot();
  (void)rooted;
  CMemFile input(std::vector<BYTE>(data, data + size));
  std::unique_ptr<CConfigurationObj> config = delivery::LoadConfiguration(input, nullptr);
  if (!config) return 0;
  const std::vector<BYTE> first = Archived(*config);
  CMemFile again(first);
  std::unique_ptr<CConfigurationObj> reloaded = delivery::LoadConfiguration(again, nullptr);
  if (!reloaded || Archived(*reloaded) != first) std::abort();
  return 0;
}
