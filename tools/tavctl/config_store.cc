/*
 * Opens a tavctl configuration store, resolves a command's path argument against it, walks its
 * configurations, and formats store failures, class ids and revision stamps. OpenConfigStore comes
 * first: unless creating, it probes the store with a read-only open before the real one.
 * OpenAndResolve builds on it to open for reading and resolve in one call. ForEachConfiguration
 * needs an opened database and holds a read lock for the whole walk. Opening failures are printed
 * through Failure, while the walk returns its message in error for the caller to report.
 */
#include "config_store.h"

#include <cstdio>

#include "command.h"
#include "platform/inproc_server.h"
#include "tavobj/engine/store_path.h"
#include "tavobj/zel_lock.h"
#include "tavobj/zel_recordset.h"

namespace tavctl {

namespace {

constexpr int kDesktopsByIdIndex = 2;

}  // namespace

// Gives "cannot WHAT PATH: TEXT (status N)", with the path in its display form.
std::string StoreFailureText(const std::string& what, const std::string& path, WORD status) {
  return "cannot " + what + " " + ZdbStorePathForDisplay(path.c_str()) + ": " + ZDBStatusText(status) + " (status " +
         std::to_string(status) + ")";
}

bool OpenConfigStore(const char* command, const std::string& path, StoreAccess access, CTavDatabase* database) {
  // Unless creating, the store is first opened with the same flag kRead uses, so a store that is
  // missing or cannot be read is reported with that open's status before the requested open.
  // Creating skips the probe because the file may not exist yet.
  if (access != StoreAccess::kCreate) {
    CTavDatabase probe;
    if (!probe.Open(path.c_str(), 0, 1)) {
      Failure(command, StoreFailureText("open the store", path, probe.GetLastError()));
      return false;
    }
  }
  if (!database->Open(path.c_str(), 0, access == StoreAccess::kRead ? 1 : 0)) {
    Failure(command, StoreFailureText("open the store", path, database->GetLastError()));
    return false;
  }
  return true;
}

bool OpenAndResolve(const char* command, const std::string& store, const std::string& path, unsigned kinds,
                    CTavDatabase* database, Resolved* resolved) {
  if (!OpenConfigStore(command, store, StoreAccess::kRead, database)) return false;
  std::string error;
  if (ResolvePath(database, path, kinds, resolved, &error)) return true;
  Failure(command, error);
  return false;
}

bool ForEachConfiguration(CTavDatabase* database, const std::function<void(CConfigurationObj&)>& visit,
                          std::string* error) {
  // The lock stays held until the function returns, covering the whole walk.
  CZelReadLock lock(database);
  if (!lock.IsLocked()) {
    *error = StoreFailureText("read", database->GetDatabaseName().c_str(), lock.GetStatus());
    return false;
  }
  CZelRecordset* desktops = database->GetRecordset(CConfigurationObj::s_szDesktops);
  // The recordset that comes back can belong to another table, so its name is checked, and it is
  // released before failing.
  if (!desktops || desktops->GetTableName() != CConfigurationObj::s_szDesktops) {
    if (desktops) database->ReleaseRecordset(desktops);
    *error =
        StoreFailureText("find the Desktops table of", database->GetDatabaseName().c_str(), database->GetLastError());
    return false;
  }
  desktops->SelectIndex(kDesktopsByIdIndex);
  for (int more = desktops->MoveFirst(); more; more = desktops->MoveNext()) {
    // The walk stops at the first record that cannot be edited, and the recordset's status is
    // judged after the loop.
    if (!desktops->Edit()) break;
    CConfigurationObj config;
    // Each record fills a fresh object that ends once visit returns, so a visitor keeps only what
    // it copies.
    config.LoadFields(desktops);
    visit(config);
  }
  const WORD status = desktops->GetLastError();
  database->ReleaseRecordset(desktops);
  // Reaching the end of the table is the normal way the walk ends, not an error.
  if (status != kZdbOk && status != kZdbEndOfTable) {
    *error = StoreFailureText("read the configurations of", database->GetDatabaseName().c_str(), status);
    return false;
  }
  return true;
}

std::string GuidText(const GUID& guid) { return platform::ClassIdText(guid); }

std::string RevisionDateText(const BYTE* date) {
  // The bytes are, in order, years since 1900, month, day, hour, minute and second.
  if (date[1] == 0) return "-";  // no month: never stamped
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", 1900 + date[0], date[1], date[2], date[3],
                date[4], date[5]);
  return text;
}

}  // namespace tavctl
