// What tavctl's config sub-commands (and export and archive) share: opening a store, finding and
// restoring a stored configuration by Id or by name, and the text of a configuration's GUID and revision date.
#ifndef TAVCTL_CONFIG_STORE_H_
#define TAVCTL_CONFIG_STORE_H_

#include <functional>
#include <memory>
#include <string>

#include "tavobj/configuration_obj.h"
#include "tavobj/tav_database.h"

namespace tavctl {

enum class StoreAccess {
  kRead,    // an existing store, for reading only
  kWrite,   // an existing store, for changing
  kCreate,  // a store that is made (with its tables) when it is not there
};

// Opens the store at `path` (a file or a server URI) into `database`; prints why not and returns
// false.
bool OpenConfigStore(const char* path, StoreAccess access, CTavDatabase* database);

// Calls `visit` with each stored configuration's Desktops fields (Id, GUID, name, flags, revision
// and date; no tree), in the order of their Ids, under the store's read lock. False (with a
// message) when the store cannot be read.
bool ForEachConfiguration(CTavDatabase* database, const std::function<void(CConfigurationObj&)>& visit);

// The Id of the configuration that `which` names: a number that is a stored Id, or else a stored
// name (any letter case). Prints why there is none and returns kUnassignedId.
DWORD FindConfiguration(CTavDatabase* database, const char* which);
// The configuration that `which` names, restored with its whole tree; prints why not and returns
// null.
std::unique_ptr<CConfigurationObj> RestoreConfiguration(CTavDatabase* database, const char* which);

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
std::string GuidText(const GUID& guid);
// "YYYY-MM-DD hh:mm:ss", or "-" for a configuration never stored.
std::string RevisionDateText(const BYTE* date);

}  // namespace tavctl

#endif  // TAVCTL_CONFIG_STORE_H_
