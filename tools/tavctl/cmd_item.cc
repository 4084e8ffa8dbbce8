// tavctl item FILE...: what an item made from each file would hold (name, settings, icon,
// targets), without a store.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "command.h"
#include "components/shell_link.h"
#include "components/smart_link.h"
#include "tavobj/item_obj.h"
#include "tavobj/target_obj.h"
#include "util/program_codes.h"

namespace tavctl {
namespace {

const char* YesNo(WORD flag) { return flag ? "yes" : "no"; }

// A path of the desktop grammar, or a host path; a relative host path is taken from the current
// folder, as a shell user means it.
CPathSpec ItemPath(const char* file) {
  CPathSpec path(file);
  if (path.IsRelative() && file[0] != '/') path = std::filesystem::absolute(file).string().c_str();
  return path;
}

void PrintItem(const char* file) {
  CItemObj item(ItemPath(file));
  std::printf("item          %s\n", item.GetName().c_str());
  std::printf("  file        %s\n", file);
  std::printf("  description %s\n", item.m_Description.c_str());
  std::printf("  help        %s\n", item.m_HelpText.c_str());
  std::printf("  arguments   %s\n", item.m_Arguments.c_str());
  std::printf("  start in    %s\n", item.m_StartupFolder.c_str());
  std::printf("  icon        %s,%u\n", item.m_IconPath.c_str(), static_cast<unsigned>(item.m_IconIndex));
  std::printf("  show        %u\n", static_cast<unsigned>(item.m_ShowMode));
  std::printf("  hot key     0x%04X\n", static_cast<unsigned>(item.m_HotKey));
  std::printf("  prompt      %s\n", YesNo(item.m_PromptForArgs));
  std::printf("  metering    %s\n", YesNo(item.m_Meter));
  std::printf("  levelling   %s\n", YesNo(item.m_LoadLeveling));
  CObList* targets = item.GetTargets();
  if (targets->IsEmpty()) std::printf("  targets     (none)\n");
  for (POSITION position = targets->GetHeadPosition(); position;) {
    auto* target = static_cast<CTargetObj*>(targets->GetNext(position));
    std::printf("  target %-4u %s\n", static_cast<unsigned>(target->GetOrdinal()), target->GetName().c_str());
    std::printf("    platform  0x%04X %s\n", static_cast<unsigned>(target->m_Platform),
                util::PlatformText(target->m_Platform).c_str());
    std::printf("    machine   0x%03X %s\n", static_cast<unsigned>(target->m_Machine),
                util::MachineText(target->m_Machine).c_str());
    std::printf("    version   %s\n", target->m_Version.c_str());
    std::printf("    bytes     %u\n", static_cast<unsigned>(target->m_ByteCount));
  }
}

int RunItem(const std::vector<const char*>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: tavctl item FILE...\n");
    return 2;
  }
  components::RegisterShellLinkClass();
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  for (const char* file : args) PrintItem(file);
  CoUninitialize();
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("item", "FILE...       what an item made from each file holds: name, settings, icon, targets",
               tavctl::RunItem);
