// Store paths: where a store lives, as ZDBInit (and CZelDatabase::Open) takes it.
//
// A store is either a file (a path in the desktop grammar or a native path) or a schema of a
// database on a PostgreSQL server, named by a connection URI:
//
//   postgresql://[user[:password]@][host][:port][/database][?parameter=value&...]
//
// (`postgres://` also). The parameters are libpq's (host, port, user, sslmode, connect_timeout,
// ...) plus `schema`, the schema that holds the store (lowercase letters, digits and '_', starting
// with a letter or '_', at most 63 characters; default "desktops"). Credentials come from the URI,
// the PG* environment variables or ~/.pgpass, as libpq finds them.
#ifndef TAVOBJ_ENGINE_STORE_PATH_H_
#define TAVOBJ_ENGINE_STORE_PATH_H_

#include <string>

// True when `path` names a store on a database server (begins with postgresql:// or postgres://).
bool ZdbIsServerStorePath(const char* path);

// `path` fit to show in messages and logs: a server URI without its password (neither the one in
// the user part nor a password parameter); any other path as it is. Never null input: "" for null.
std::string ZdbStorePathForDisplay(const char* path);

#endif  // TAVOBJ_ENGINE_STORE_PATH_H_
