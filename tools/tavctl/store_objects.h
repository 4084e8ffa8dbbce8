// Stores and configurations named on tavctl's command line.
#ifndef TAVCTL_STORE_OBJECTS_H_
#define TAVCTL_STORE_OBJECTS_H_

#include <memory>

#include "tavobj/configuration_obj.h"
#include "tavobj/tav_database.h"

namespace tavctl {

// Opens (and when new, builds) the store at `file`: a path of the desktop grammar, or a host path,
// a relative one taken from the current folder. Prints why not and returns false.
bool OpenStore(CTavDatabase* database, const char* file);

// The configuration whose name (without regard to case) or Id in decimal is `name`, restored with
// its tree; prints why not and returns null.
std::unique_ptr<CConfigurationObj> RestoreConfiguration(CTavDatabase* database, const char* name);

}  // namespace tavctl

#endif  // TAVCTL_STORE_OBJECTS_H_
