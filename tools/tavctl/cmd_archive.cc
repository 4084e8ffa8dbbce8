// tavctl archive save STORE CONFIG OUT: a stored configuration into an archive file.
// tavctl archive load STORE IN: the configuration of an archive file appended to the store as a
// new configuration.
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "delivery/config_archive.h"
#include "tavobj/engine/status.h"
#include "tavobj/platform/component.h"

namespace tavctl {
namespace {

int Save(const char* store, const char* which, const char* out) {
  CTavDatabase database;
  if (!OpenConfigStore(store, StoreAccess::kRead, &database)) return 1;
  std::unique_ptr<CConfigurationObj> config = RestoreConfiguration(&database, which);
  if (!config) return 1;
  CString error;
  if (!delivery::SaveConfigurationFile(*config, out, &error)) {
    std::fprintf(stderr, "tavctl: cannot save the archive %s: %s\n", out, error.c_str());
    return 1;
  }
  std::printf("saved configuration %s (id %u) to %s\n", config->GetName().c_str(), config->GetId(), out);
  return 0;
}

int Load(const char* store, const char* in) {
  CString error;
  std::unique_ptr<CConfigurationObj> config = delivery::LoadConfigurationFile(in, &error);
  if (!config) {
    std::fprintf(stderr, "tavctl: cannot load the archive %s: %s\n", in, error.c_str());
    return 1;
  }
  CTavDatabase database;
  if (!OpenConfigStore(store, StoreAccess::kWrite, &database)) return 1;
  // A new configuration: new Ids for its rows (the targets keep theirs: they are the pool's), and a
  // new GUID when the archived one names a configuration of this store already.
  config->InvalidateAll(1);
  if (!CConfigurationObj::GetDesktopName(&database, config->GetZelOid()).IsEmpty()) {
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) {
      std::fprintf(stderr, "tavctl: cannot make a new GUID for the configuration\n");
      return 1;
    }
    config->SetZelOid(guid);
  }
  config->Append(&database);
  const WORD status = database.GetLastError();
  if (status == kZdbDuplicateKey) {
    std::fprintf(stderr, "tavctl: the store holds a configuration named %s already\n", config->GetName().c_str());
    return 1;
  }
  if (status != kZdbOk || !config->IsValid()) {
    std::fprintf(stderr, "tavctl: cannot append the configuration: %s (status %u)\n", ZDBStatusText(status), status);
    return 1;
  }
  database.Commit();
  std::printf("appended configuration %s as id %u\n", config->GetName().c_str(), config->GetId());
  return 0;
}

int RunArchive(const std::vector<const char*>& args) {
  if (args.size() == 4 && std::strcmp(args[0], "save") == 0) return Save(args[1], args[2], args[3]);
  if (args.size() == 3 && std::strcmp(args[0], "load") == 0) return Load(args[1], args[2]);
  std::fprintf(stderr, "usage: tavctl archive save STORE CONFIG OUT | tavctl archive load STORE IN\n");
  return 2;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("archive", "save STORE CONFIG OUT | load STORE IN  a configuration to or from an archive file",
               tavctl::RunArchive);
