// Copying a whole store into an empty one (ZDBCopyStore).
#ifndef TAVOBJ_ENGINE_COPY_STORE_H_
#define TAVOBJ_ENGINE_COPY_STORE_H_

#include "engine/store.h"

namespace engine {

// See ZDBCopyStore. `from` and `to` are open and different; *records counts what was copied (0
// when the copy failed).
WORD CopyStore(Store* from, Store* to, DWORD* records);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_COPY_STORE_H_
