/*
 * Picks and builds the backend for a store path: a server store path is parsed into an address for
 * the PostgreSQL backend, any other path is mapped to a host path for the SQLite backend. The
 * result then passes through the test decorator when one is set.
 */
#include "engine/backend_for_path.h"

#include <string>

#include "engine/postgres/pg_backend.h"
#include "engine/server_uri.h"
#include "engine/sqlite/sqlite_backend.h"
#include "platform/path_map.h"
#include "tavobj/engine/status.h"
#include "tavobj/engine/store_path.h"

namespace engine {

namespace {

BackendDecorator& Decorator() {
  // A function-local static, so BackendForPath and SetBackendDecorator share the one decorator
  // from their first use on.
  static BackendDecorator decorate;
  return decorate;
}

std::unique_ptr<Backend> BackendNamedBy(const char* path, WORD* status) {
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

}  // namespace

std::unique_ptr<Backend> BackendForPath(const char* path, WORD* status) {
  std::unique_ptr<Backend> backend = BackendNamedBy(path, status);
  // A null backend from a failed lookup is returned as it is and never reaches the decorator.
  if (backend && Decorator()) backend = Decorator()(std::move(backend));
  return backend;
}

void SetBackendDecorator(BackendDecorator decorate) { Decorator() = std::move(decorate); }

}  // namespace engine
