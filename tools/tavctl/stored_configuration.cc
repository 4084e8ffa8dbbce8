#include "stored_configuration.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tavobj/engine/status.h"
#include "tavobj/engine/store_path.h"

namespace tavctl {

bool OpenStore(CTavDatabase* database, const char* path, bool read_only) {
  if (database->Open(path, 0, read_only ? 1 : 0)) return true;
  std::fprintf(stderr, "tavctl: cannot open the store %s: %s (status %u)\n", ZdbStorePathForDisplay(path).c_str(),
               ZDBStatusText(database->GetLastError()), database->GetLastError());
  return false;
}

std::unique_ptr<CConfigurationObj> RestoreConfiguration(CTavDatabase* database, const char* which) {
  auto config = std::make_unique<CConfigurationObj>();
  const std::string text = which;
  const bool is_id = !text.empty() && text.size() <= 10 &&
                     text.find_first_not_of("0123456789") == std::string::npos;
  if (is_id) {
    const unsigned long long id = std::strtoull(which, nullptr, 10);
    if (id < kUnassignedId) config->Restore(database, static_cast<DWORD>(id));
  } else {
    // Stored names are found through their hashes; the name restored must then be the one asked.
    CConfigurationObj probe;
    GUID owner = GUID_NULL;
    if (!probe.IsUnique(database, which, &owner) && owner != GUID_NULL) {
      config->SetZelOid(owner);
      config->Restore(database, kUnassignedId);
      if (config->IsValid() && config->GetName().CompareNoCase(which) != 0) config->SetId(kUnassignedId);
    }
  }
  if (config->IsValid()) return config;
  const WORD status = database->GetLastError();
  if (status != kZdbOk && status != kZdbKeyNotFound && status != kZdbEndOfTable) {
    std::fprintf(stderr, "tavctl: cannot read configuration %s: %s (status %u)\n", which,
                 ZDBStatusText(database->GetLastError()), database->GetLastError());
  } else {
    std::fprintf(stderr, "tavctl: no configuration %s in the store\n", which);
  }
  return nullptr;
}

}  // namespace tavctl
