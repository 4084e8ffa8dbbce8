#include "engine/backend_for_path.h"

#include <string>

#include "engine/postgres/pg_backend.h"
#include "engine/server_uri.h"
#include "engine/sqlite/sqlite_backend.h"
#include "platform/path_map.h"
#include "tavobj/engine/status.h"
#include "tavobj/engine/store_path.h"

namespace engine {

std::unique_ptr<Backend> BackendForPath(const char* path, WORD* status) {
  if (ZdbIsServerStorePath(path)) {
    ServerAddress address;
    *status = ParseServerAddress(path, &address);
    if (*status != kZdbOk) return nullptr;
    return std::make_unique<postgres::PostgresBackend>(std::move(address));
  }
  std::string host_path;
  if (!platform::ToHostPath(path, &host_path)) {
    *status = kZdbCannotOpen;
    return nullptr;
  }
  *status = kZdbOk;
  return std::make_unique<SqliteBackend>(std::move(host_path));
}

}  // namespace engine
