// tavctl launch ITEM: opens an item of a stored configuration as the desktop would, and tells
// which target started, or which failed.
#include <cstdio>
#include <memory>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "names.h"
#include "options.h"
#include "platform/event_service.h"
#include "tavobj/host_signal.h"
#include "tavobj/item_obj.h"
#include "tavobj/target_obj.h"

namespace tavctl {
namespace {

// Reads the whole event log only to count its entries. Run takes this count before launching so it
// can tell which entries the launch added.
size_t EventCount() {
  std::vector<platform::EventLogEntry> entries;
  platform::ReadEventLog(&entries);
  return entries.size();
}

int Run(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("launch", args.Error());
  if (args.Words().size() != 1) return UsageError("launch", "launch takes one item");
  CTavDatabase database;
  Resolved resolved;
  if (!OpenAndResolve("launch", args.Store(), args.Words()[0], kItemKind, &database, &resolved)) return kExitFailure;
  auto* item = static_cast<CItemObj*>(resolved.node);
  const size_t events_before = EventCount();
  const long result = item->OnOpen(nullptr);
  std::vector<platform::EventLogEntry> entries;
  platform::ReadEventLog(&entries);
  // Only entries appended after the count taken before OnOpen are scanned, and each launch-failed
  // entry is printed with its text.
  for (size_t n = events_before; n < entries.size(); ++n) {
    if (entries[n].code == kAlertLaunchFailed) std::printf("failed %s\n", entries[n].text.c_str());
  }
  // OnOpen returning 1 means a target started, and 2 means none did; any other value is reported
  // as cancelled.
  if (result == 1) {
    // m_LastRunTarget is one above the target's ordinal: a stored 3 matches the target whose
    // ordinal is 2. The subtraction is done in WORD width.
    const WORD ordinal = static_cast<WORD>(item->m_LastRunTarget - 1);
    for (POSITION position = item->GetTargets()->GetHeadPosition(); position;) {
      auto* target = static_cast<CTargetObj*>(item->GetTargets()->GetNext(position));
      // Every target carrying that ordinal is printed, so the loop does not stop at the first
      // match.
      if (target->GetOrdinal() == ordinal) std::printf("started %s\n", target->GetName().c_str());
    }
    return 0;
  }
  return Failure("launch", result == 2 ? "no target of " + PathOf(item) + " started" : "cancelled");
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("launch", "open an item of a stored configuration as the desktop does; which target started",
               "[--store FILE] ITEM",
               "tavctl launch Sales/Office/Editor\ntavctl launch --store /srv/tav/DESKTOPS.TAV 42", tavctl::Run);
