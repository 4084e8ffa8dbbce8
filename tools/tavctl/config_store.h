// What tavctl's store commands share: opening the store a command works on, reading the
// configurations' Desktops rows, and the texts of a configuration's GUID and revision date.
#ifndef TAVCTL_CONFIG_STORE_H_
#define TAVCTL_CONFIG_STORE_H_

#include <functional>
#include <string>

#include "names.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/tav_database.h"

namespace tavctl {

enum class StoreAccess {
  kRead,    // an existing store, for reading only
  kWrite,   // an existing store, for changing
  kCreate,  // a store that is made (with its tables) when it is not there
};

// Opens the store at `path` (a file or a server URI) into `database`. When it cannot, prints why
// ("tavctl COMMAND: cannot open the store ...") and returns false. An existing store is looked at
// read-only first, so that a mistyped path makes no new store.
bool OpenConfigStore(const char* command, const std::string& path, StoreAccess access, CTavDatabase* database);

// Opens `store` for reading and resolves `path` to a thing of one of `kinds` (names.h). When either
// fails, prints why ("tavctl COMMAND: ...") and returns false.
bool OpenAndResolve(const char* command, const std::string& store, const std::string& path, unsigned kinds,
                    CTavDatabase* database, Resolved* resolved);

// "cannot <what> <store>: <status text> (status N)", the store shown without a password.
std::string StoreFailureText(const std::string& what, const std::string& path, WORD status);

// Calls `visit` with each stored configuration's Desktops fields (Id, GUID, name, flags, revision
// and date; no tree), in the order of their Ids, under the store's read lock. False (and *error)
// when the store cannot be read.
bool ForEachConfiguration(CTavDatabase* database, const std::function<void(CConfigurationObj&)>& visit,
                          std::string* error);

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
std::string GuidText(const GUID& guid);
// "YYYY-MM-DD hh:mm:ss", or "-" for a configuration never stored.
std::string RevisionDateText(const BYTE* date);

}  // namespace tavctl

#endif  // TAVCTL_CONFIG_STORE_H_
