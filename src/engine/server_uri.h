// The pieces of a server store URI (see tavobj/engine/store_path.h), split the way libpq reads
// them, so that a password can be left out of what is shown and the `schema` parameter, which is
// the engine's and not libpq's, can be taken out of what libpq is given.
#ifndef TAVOBJ_ENGINE_SERVER_URI_H_
#define TAVOBJ_ENGINE_SERVER_URI_H_

#include <string>
#include <utility>
#include <vector>

#include "tavobj/platform/types.h"

namespace engine {

struct ServerUri {
  std::string scheme;    // "postgresql://" or "postgres://"
  std::string user;      // the user part before '@' (as written), without the password
  bool has_at = false;   // the URI has a user part ending in '@'
  bool has_password = false;
  std::string password;  // as written (percent-encoded)
  std::string location;  // hosts, ports and "/database", as written, up to '?'
  // The query parameters in order, as written (percent-encoded): name, value.
  std::vector<std::pair<std::string, std::string>> parameters;
};

// False when `uri` does not begin with a server scheme.
bool SplitServerUri(const std::string& uri, ServerUri* parts);
// The URI again, with or without the password of the user part.
std::string JoinServerUri(const ServerUri& parts, bool with_password);
// %XX sequences replaced by their bytes; a malformed sequence is kept as it is.
std::string PercentDecode(const std::string& text);

// The schema a store lives in when the URI names none.
constexpr const char* kDefaultStoreSchema = "desktops";

// A server store's address: what libpq connects to, and the schema of the store.
struct ServerAddress {
  std::string conninfo;  // the URI without its `schema` parameter
  std::string schema;
};

// Splits a store URI. kZdbOk, or kZdbBadArgument when it is not a server URI or its schema
// parameter is repeated or not a plain lowercase name.
WORD ParseServerAddress(const std::string& uri, ServerAddress* address);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_SERVER_URI_H_
