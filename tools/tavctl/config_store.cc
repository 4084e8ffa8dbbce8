#include "config_store.h"

#include <cstdio>
#include <cstdlib>

#include "platform/inproc_server.h"
#include "tavobj/engine/store_path.h"
#include "tavobj/zel_lock.h"
#include "tavobj/zel_recordset.h"

namespace tavctl {

namespace {

constexpr int kDesktopsByIdIndex = 2;

void PrintStoreFailure(const char* what, const char* path, WORD status) {
  std::fprintf(stderr, "tavctl: %s %s: %s (status %u)\n", what, ZdbStorePathForDisplay(path).c_str(),
               ZDBStatusText(status), status);
}

}  // namespace

bool OpenConfigStore(const char* path, StoreAccess access, CTavDatabase* database) {
  // An existing store is looked at read-only first, so that a mistyped path makes no new store.
  if (access != StoreAccess::kCreate) {
    CTavDatabase probe;
    if (!probe.Open(path, 0, 1)) {
      PrintStoreFailure("cannot open the store", path, probe.GetLastError());
      return false;
    }
  }
  if (!database->Open(path, 0, access == StoreAccess::kRead ? 1 : 0)) {
    PrintStoreFailure("cannot open the store", path, database->GetLastError());
    return false;
  }
  return true;
}

bool ForEachConfiguration(CTavDatabase* database, const std::function<void(CConfigurationObj&)>& visit) {
  CZelReadLock lock(database);
  if (!lock.IsLocked()) {
    PrintStoreFailure("cannot read", database->GetDatabaseName().c_str(), lock.GetStatus());
    return false;
  }
  CZelRecordset* desktops = database->GetRecordset(CConfigurationObj::s_szDesktops);
  if (!desktops || desktops->GetTableName() != CConfigurationObj::s_szDesktops) {
    if (desktops) database->ReleaseRecordset(desktops);
    PrintStoreFailure("no Desktops table in", database->GetDatabaseName().c_str(), database->GetLastError());
    return false;
  }
  desktops->SelectIndex(kDesktopsByIdIndex);
  for (int more = desktops->MoveFirst(); more; more = desktops->MoveNext()) {
    if (!desktops->Edit()) break;
    CConfigurationObj config;
    config.LoadFields(desktops);
    visit(config);
  }
  const WORD status = desktops->GetLastError();
  database->ReleaseRecordset(desktops);
  if (status != kZdbOk && status != kZdbEndOfTable) {
    PrintStoreFailure("cannot read the configurations of", database->GetDatabaseName().c_str(), status);
    return false;
  }
  return true;
}

DWORD FindConfiguration(CTavDatabase* database, const char* which) {
  char* end = nullptr;
  const unsigned long number = std::strtoul(which, &end, 10);
  const bool numeric = *which >= '0' && *which <= '9' && *end == '\0';
  DWORD by_id = kUnassignedId, by_name = kUnassignedId;
  const bool read = ForEachConfiguration(database, [&](CConfigurationObj& config) {
    if (numeric && config.GetId() == number) by_id = config.GetId();
    if (by_name == kUnassignedId && config.GetName().CompareNoCase(which) == 0) by_name = config.GetId();
  });
  if (!read) return kUnassignedId;
  if (by_id == kUnassignedId && by_name == kUnassignedId) {
    std::fprintf(stderr, "tavctl: no configuration with the Id or name '%s'\n", which);
  }
  return by_id != kUnassignedId ? by_id : by_name;
}

std::unique_ptr<CConfigurationObj> RestoreConfiguration(CTavDatabase* database, const char* which) {
  const DWORD id = FindConfiguration(database, which);
  if (id == kUnassignedId) return nullptr;
  auto config = std::make_unique<CConfigurationObj>();
  config->Restore(database, id);
  if (!config->IsValid() || database->GetLastError() != kZdbOk) {
    PrintStoreFailure("cannot read the configuration from", database->GetDatabaseName().c_str(),
                      database->GetLastError());
    return nullptr;
  }
  return config;
}

std::string GuidText(const GUID& guid) { return platform::ClassIdText(guid); }

std::string RevisionDateText(const BYTE* date) {
  if (date[1] == 0) return "-";  // no month: never stamped
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", 1900 + date[0], date[1], date[2], date[3],
                date[4], date[5]);
  return text;
}

}  // namespace tavctl
