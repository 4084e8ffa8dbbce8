// Which backend a store path names (see tavobj/engine/store_path.h).
#ifndef TAVOBJ_ENGINE_BACKEND_FOR_PATH_H_
#define TAVOBJ_ENGINE_BACKEND_FOR_PATH_H_

#include <functional>
#include <memory>

#include "engine/backend.h"

namespace engine {

// A server URI gives the PostgreSQL backend; any other path a store file of the SQLite backend,
// a path in the desktop grammar mapped to its host path. Null with *status set (kZdbBadArgument
// for a malformed URI, kZdbCannotOpen for a path that maps to no host path) when the path names no
// store.
std::unique_ptr<Backend> BackendForPath(const char* path, WORD* status);

// Makes BackendForPath give `decorate(backend)` in place of each backend it makes from now on, so
// that a test reaches the engine's failure paths by wrapping the real backend (a ForwardingBackend
// that changes one call); an empty function ends it. Set it while no store is being opened.
using BackendDecorator = std::function<std::unique_ptr<Backend>(std::unique_ptr<Backend>)>;
void SetBackendDecorator(BackendDecorator decorate);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_BACKEND_FOR_PATH_H_
