// tavctl archive save CONFIG OUT: a stored configuration into an archive file.
// tavctl archive load IN: the configuration of an archive file appended to the store as a new
// configuration.
#include <cstdio>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "delivery/config_archive.h"
#include "names.h"
#include "options.h"
#include "tavobj/engine/status.h"
#include "tavobj/platform/component.h"
#include "verbs.h"

namespace tavctl {
namespace {

int Save(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("archive", args.Error());
  if (args.Words().size() != 2) return UsageError("archive", "archive save takes a configuration and a file");
  const char* out = args.Words()[1];
  CTavDatabase database;
  Resolved resolved;
  if (!OpenAndResolve("archive", args.Store(), args.Words()[0], kConfigurationKind, &database, &resolved)) {
    return kExitFailure;
  }
  CConfigurationObj* config = resolved.config.get();
  CString why;
  if (!delivery::SaveConfigurationFile(*config, out, &why)) {
    return Failure("archive", std::string("cannot save the archive ") + out + ": " + why.c_str());
  }
  std::printf("saved configuration %s (id %u) to %s\n", config->GetName().c_str(), config->GetId(), out);
  return 0;
}

int Load(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("archive", args.Error());
  if (args.Words().size() != 1) return UsageError("archive", "archive load takes one file");
  const char* in = args.Words()[0];
  CString why;
  std::unique_ptr<CConfigurationObj> config = delivery::LoadConfigurationFile(in, &why);
  if (!config) return Failure("archive", std::string("cannot load the archive ") + in + ": " + why.c_str());
  CTavDatabase database;
  if (!OpenConfigStore("archive", args.Store(), StoreAccess::kWrite, &database)) return kExitFailure;
  // A new configuration: new Ids for its rows (the targets keep theirs: they are the pool's), and a
  // new GUID when the archived one names a configuration of this store already.
  config->InvalidateAll(1);
  if (!CConfigurationObj::GetDesktopName(&database, config->GetZelOid()).IsEmpty()) {
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) return Failure("archive", "cannot make a new GUID for the configuration");
    config->SetZelOid(guid);
  }
  config->Append(&database);
  const WORD status = database.GetLastError();
  if (status == kZdbDuplicateKey) {
    return Failure("archive", "the store holds a configuration named " + config->GetName().str() + " already");
  }
  if (status != kZdbOk || !config->IsValid()) {
    return Failure("archive", StoreFailureText("append the configuration to", args.Store(), status));
  }
  database.Commit();
  std::printf("appended configuration %s as id %u\n", config->GetName().c_str(), config->GetId());
  return 0;
}

int RunArchive(const std::vector<const char*>& args) {
  return RunVerb("archive", args, {{"save", Save}, {"load", Load}});
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("archive",
               "a configuration into an archive file, or an archive file into the store as a new configuration",
               "save [--store FILE] CONFIG OUT\n"
               "load [--store FILE] IN",
               "tavctl archive save Sales sales.arc\n"
               "tavctl archive load --store /srv/tav/DESKTOPS.TAV sales.arc",
               tavctl::RunArchive);
