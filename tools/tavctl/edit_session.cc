/*
 * Runs one change to a stored configuration as a single transaction under the store's write lock:
 * open the store for writing, take the CZelLock, begin the transaction, resolve the path, run the
 * edit, save the restored configuration if asked, then commit. Any failure before the commit rolls
 * back and is printed through Failure. The edit's text is printed only after CommitTrans, the
 * unlock and Commit have all succeeded.
 */
#include "edit_session.h"

#include <cstdio>

#include "command.h"
#include "config_store.h"
#include "tavobj/zel_lock.h"

namespace tavctl {

int EditConfiguration(const char* command, const std::string& store, const std::string& path, unsigned kinds,
                      const Edit& edit, Store after) {
  CTavDatabase database;
  if (!OpenConfigStore(command, store, StoreAccess::kWrite, &database)) return kExitFailure;
  CZelLock lock(&database);
  // The lock is taken before BeginTrans and before ResolvePath, so the configuration that is read
  // is the same one that gets saved.
  if (!lock.IsLocked()) return Failure(command, StoreFailureText("lock", store, lock.GetStatus()));
  if (!database.BeginTrans()) return Failure(command, StoreFailureText("change", store, database.GetLastError()));
  Resolved resolved;
  std::string error;
  EditResult result;
  bool done = ResolvePath(&database, path, kinds, &resolved, &error) && edit(&resolved, &result);
  // ResolvePath fills error when it fails, so an empty error means the edit itself gave up, and
  // its reason is in result.text.
  if (!done && error.empty()) error = result.text;
  if (done && after == Store::kSaveConfiguration) {
    resolved.config->Save(&database);
    if (database.GetLastError() != kZdbOk) {
      error = StoreFailureText("save the configuration " + resolved.config->GetName().str() + " in", store,
                               database.GetLastError());
      done = false;
    }
  }
  // An edit that returns true but leaves an error in the database (for example one run with
  // Store::kDoneByEdit that writes the store itself) still rolls the change back.
  if (done && database.GetLastError() != kZdbOk) {
    error = StoreFailureText("change", store, database.GetLastError());
    done = false;
  }
  if (!done) {
    database.Rollback();
    return Failure(command, error);
  }
  if (!database.CommitTrans() || !lock.Unlock()) {
    return Failure(command, StoreFailureText("commit the change to", store, database.GetLastError()));
  }
  if (!database.Commit()) {
    return Failure(command, StoreFailureText("write the change marker of", store, database.GetLastError()));
  }
  if (result.made) result.text += " as Id " + std::to_string(result.made->GetId());
  if (!result.text.empty()) std::printf("%s\n", result.text.c_str());
  return 0;
}

}  // namespace tavctl
