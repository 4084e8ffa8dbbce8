// Stores and configurations named on tavctl's command line.
#ifndef TAVCTL_STORED_CONFIGURATION_H_
#define TAVCTL_STORED_CONFIGURATION_H_

#include <memory>

#include "tavobj/configuration_obj.h"
#include "tavobj/tav_database.h"

namespace tavctl {

// Opens the store `path` (read-only when asked; a writable store without tables gets them);
// prints why not and returns false.
bool OpenStore(CTavDatabase* database, const char* path, bool read_only);
// The configuration `which` restored from `database`: an Id in decimal, else a name (any case).
// Prints why not and returns null.
std::unique_ptr<CConfigurationObj> RestoreConfiguration(CTavDatabase* database, const char* which);

}  // namespace tavctl

#endif  // TAVCTL_STORED_CONFIGURATION_H_
