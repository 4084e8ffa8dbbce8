// Shortcut files: the whole shell-link reader and the target path it derives.
#include <cstdint>

#include "components/shell_link_file.h"
#include "seed_corpus.h"

TAVOBJ_FUZZ_SEED_CORPUS()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  components::ShellLinkData link;
  if (components::ParseShellLink(util::ByteSpan(data, size), &link)) {
    link.TargetPath(true, true);
    link.TargetPath(false, true);
  }
  return 0;
}
