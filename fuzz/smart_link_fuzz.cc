// Smart-link files: the whole reader, and the writer on everything the reader accepts. A link read
// and written again must read back the same, or the two disagree about the layout.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "components/smart_link_file.h"
#include "seed_corpus.h"

TAVOBJ_FUZZ_SEED_CORPUS()

namespace {

bool Same(const components::SmartLinkData& a, const components::SmartLinkData& b) {
  if (a.targets.size() != b.targets.size()) return false;
  for (std::size_t i = 0; i < a.targets.size(); ++i) {
    if (a.targets[i].command_line != b.targets[i].command_line || a.targets[i].ordinal != b.targets[i].ordinal) {
      return false;
    }
  }
  return a.name == b.name && a.description == b.description && a.help_text == b.help_text &&
         a.working_directory == b.working_directory && a.arguments == b.arguments && a.flags == b.flags &&
         a.hot_key == b.hot_key && a.show_command == b.show_command && a.icon_path == b.icon_path &&
         a.icon_index == b.icon_index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  components::SmartLinkData link, again;
  components::SmartLinkFault fault;
  if (!components::ParseSmartLinkFile(std::string_view(reinterpret_cast<const char*>(data), size), &link, &fault)) {
    return 0;
  }
  std::string text, reason;
  if (!components::FormatSmartLinkFile(link, "fallback", &text, &reason)) return 0;  // no target, or '=' in the program
  if (link.name.empty()) link.name = "fallback";  // what the writer names a link without a name
  if (!components::ParseSmartLinkFile(text, &again, &fault) || !Same(link, again)) std::abort();
  return 0;
}
