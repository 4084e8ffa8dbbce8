#include "store_objects.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "model/rows.h"
#include "tavobj/zel_recordset.h"

namespace tavctl {
namespace {

DWORD FindConfigurationId(CZelDatabase* database, const char* name) {
  char* end = nullptr;
  const unsigned long number = std::strtoul(name, &end, 10);
  const bool by_id = *name != '\0' && *end == '\0';
  model::SharedRecordset desktops(database, CConfigurationObj::s_szDesktops);
  if (!desktops) return kUnassignedId;
  for (int more = desktops->MoveFirst(); more && !desktops->IsEOF() && desktops->Edit(); more = desktops->MoveNext()) {
    const DWORD id = model::FieldDWord(desktops.get(), CBrowsableObj::s_szID);
    if (by_id ? id == number : desktops->GetFieldInfo(CBrowsableObj::s_szName).AsString().CompareNoCase(name) == 0) {
      return id;
    }
  }
  return kUnassignedId;
}

}  // namespace

bool OpenStore(CTavDatabase* database, const char* file) {
  CPathSpec path(file);
  if (path.IsRelative() && file[0] != '/') path = std::filesystem::absolute(file).string().c_str();
  if (database->Open(path, 0, 0)) return true;
  std::fprintf(stderr, "tavctl: cannot open the store %s (status %u)\n", file,
               static_cast<unsigned>(database->GetLastError()));
  return false;
}

std::unique_ptr<CConfigurationObj> RestoreConfiguration(CTavDatabase* database, const char* name) {
  const DWORD id = FindConfigurationId(database, name);
  auto config = std::make_unique<CConfigurationObj>();
  if (id != kUnassignedId) config->Restore(database, id);
  if (id == kUnassignedId || !config->IsValid()) {
    std::fprintf(stderr, "tavctl: no configuration %s\n", name);
    return nullptr;
  }
  return config;
}

}  // namespace tavctl
