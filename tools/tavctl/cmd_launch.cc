// tavctl launch FILE CONFIG ITEM: opens an item of a stored configuration as the desktop would, and
// tells which target started, or which failed.
#include <cstdio>
#include <memory>
#include <vector>

#include "command.h"
#include "platform/event_service.h"
#include "config_store.h"
#include "tavobj/host_signal.h"
#include "tavobj/item_obj.h"
#include "tavobj/target_obj.h"

namespace tavctl {
namespace {

size_t EventCount() {
  std::vector<platform::EventLogEntry> entries;
  platform::ReadEventLog(&entries);
  return entries.size();
}

int Run(const std::vector<const char*>& args) {
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: tavctl launch FILE CONFIG ITEM\n");
    return 2;
  }
  CTavDatabase database;
  if (!OpenConfigStore(args[0], StoreAccess::kRead, &database)) return 1;
  const DWORD id = FindConfiguration(&database, args[1]);
  if (id == kUnassignedId) return 1;
  auto config = std::make_unique<CConfigurationObj>();
  config->Restore(&database, id);
  auto* item = static_cast<CItemObj*>(config->Find(args[2], RUNTIME_CLASS(CItemObj)));
  if (!item) {
    std::fprintf(stderr, "tavctl: no item %s in %s\n", args[2], args[1]);
    return 1;
  }
  const size_t events_before = EventCount();
  const long result = item->OnOpen(nullptr);
  std::vector<platform::EventLogEntry> entries;
  platform::ReadEventLog(&entries);
  for (size_t n = events_before; n < entries.size(); ++n) {
    if (entries[n].code == kAlertLaunchFailed) std::printf("failed %s\n", entries[n].text.c_str());
  }
  if (result == 1) {
    const WORD ordinal = static_cast<WORD>(item->m_LastRunTarget - 1);
    for (POSITION position = item->GetTargets()->GetHeadPosition(); position;) {
      auto* target = static_cast<CTargetObj*>(item->GetTargets()->GetNext(position));
      if (target->GetOrdinal() == ordinal) std::printf("started %s\n", target->GetName().c_str());
    }
    return 0;
  }
  std::printf(result == 2 ? "no target started\n" : "cancelled\n");
  return 1;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("launch", "FILE CONFIG ITEM  open an item of a stored configuration; which target started", tavctl::Run);
