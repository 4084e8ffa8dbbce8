// Search of the folders named by the PATH environment variable.
//
// PATH holds host folders separated by ':' as the host keeps it. Empty and relative entries are
// skipped, so that a search never depends on the caller's current folder. In each folder the name
// is looked up as written, then without regard to case (as the desktop platform's file systems
// match names). Only regular files are found.
#ifndef TAVOBJ_PLATFORM_PATH_SEARCH_H_
#define TAVOBJ_PLATFORM_PATH_SEARCH_H_

#include <string>

#include "tavobj/platform/types.h"

namespace platform {

// The host path of the first file called `name` (a plain file name: no "/" or "\") in a folder
// of PATH; false when none is found.
bool SearchPathForFile(const std::string& name, std::string* host_path);

// The file library's form of the search: 0 and the full path in `buffer` (at most size - 1
// characters; in the desktop grammar when a configured drive holds the file, else native), or
// non-zero with `buffer` emptied when nothing is found or the result does not fit.
WORD DOSEnvSearchPathForFile(const char* name, char* buffer, unsigned size);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_PATH_SEARCH_H_
