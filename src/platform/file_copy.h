// The platform's file copy, on paths of the desktop grammar (mapped through path_map.h).
#ifndef TAVOBJ_PLATFORM_FILE_COPY_H_
#define TAVOBJ_PLATFORM_FILE_COPY_H_

#include "tavobj/platform/types.h"

namespace platform {

// Copies the regular file `from` to `to`, replacing `to` when it exists. The copy is written
// beside `to` and renamed over it at the end, so a failed copy leaves `to` as it was. Returns 0 or
// a platform result code (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_DISK_FULL, ...).
LONG CopyFile(const char* from, const char* to);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_FILE_COPY_H_
