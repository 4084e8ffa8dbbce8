#include "engine/server_uri.h"

#include <cstring>

#include "tavobj/engine/status.h"
#include "tavobj/engine/store_path.h"

namespace engine {

namespace {

// Both spellings libpq takes; the one that matches sets where the rest of the URI starts.
const char* const kSchemes[] = {"postgresql://", "postgres://"};

// Parameters that carry a secret: left out of what is shown.
bool IsSecretParameter(const std::string& raw_name) {
  // Names are compared decoded, so "pass%77ord" is left out as well.
  const std::string name = PercentDecode(raw_name);
  return name == "password" || name == "sslpassword";
}

bool IsSchemaName(const std::string& name) {
  // A name of 1 to 63 bytes made only of lowercase letters, digits and '_', not starting with a
  // digit: "desktops" passes, "Desktops", "1st" and "a.b" fail.
  if (name.empty() || name.size() > 63) return false;
  if (!(name[0] == '_' || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  for (char c : name) {
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// -1 marks a non-hex character, so that PercentDecode keeps the '%' as written.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// *parts is reset first, so a false result leaves it empty and a reused struct holds nothing from
// an earlier URI.
bool SplitServerUri(const std::string& uri, ServerUri* parts) {
  *parts = ServerUri();
  for (const char* scheme : kSchemes) {
    if (uri.compare(0, std::strlen(scheme), scheme) == 0) parts->scheme = scheme;
  }
  if (parts->scheme.empty()) return false;
  size_t start = parts->scheme.size();
  // As libpq does: a user part is what comes before an '@' that precedes the first '/'.
  size_t at = uri.find_first_of("@/", start);
  if (at != std::string::npos && uri[at] == '@') {
    parts->has_at = true;
    std::string user_part = uri.substr(start, at - start);
    // Only the first ':' splits, so a password may hold ':' and a user name may not.
    size_t colon = user_part.find(':');
    if (colon != std::string::npos) {
      parts->has_password = true;
      parts->password = user_part.substr(colon + 1);
      user_part.resize(colon);
    }
    parts->user = user_part;
    start = at + 1;
  }
  size_t query = uri.find('?', start);
  parts->location = uri.substr(start, query == std::string::npos ? std::string::npos : query - start);
  if (query == std::string::npos) return true;
  size_t position = query + 1;
  // A trailing '&' or "&&" gives empty pairs, which are skipped; a pair without '=' gets an empty
  // value and comes back from JoinServerUri as "name=".
  while (position <= uri.size()) {
    size_t end = uri.find('&', position);
    if (end == std::string::npos) end = uri.size();
    std::string pair = uri.substr(position, end - position);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      if (equals == std::string::npos) {
        parts->parameters.emplace_back(pair, std::string());
      } else {
        parts->parameters.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
      }
    }
    position = end + 1;
  }
  return true;
}

// Without the password, the user and '@' stay and only ":password" and the secret parameters go.
std::string JoinServerUri(const ServerUri& parts, bool with_password) {
  std::string uri = parts.scheme;
  if (parts.has_at) {
    uri += parts.user;
    if (with_password && parts.has_password) uri += ":" + parts.password;
    uri += "@";
  }
  uri += parts.location;
  bool first = true;
  for (const auto& [name, value] : parts.parameters) {
    if (!with_password && IsSecretParameter(name)) continue;
    uri += first ? "?" : "&";
    uri += name + "=" + value;
    first = false;
  }
  return uri;
}

// One pass only: "a%2Fb" gives "a/b", "%2541" gives "%41", not "A"; "%zz" and a '%' with fewer
// than two characters after it stay as written.
std::string PercentDecode(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For "%2F": 2 * 16 + 15 = 47, the byte '/'.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

WORD ParseServerAddress(const std::string& uri, ServerAddress* address) {
  ServerUri parts;
  if (!SplitServerUri(uri, &parts)) return kZdbBadArgument;
  address->schema.clear();
  bool named = false;
  std::vector<std::pair<std::string, std::string>> kept;
  for (auto& parameter : parts.parameters) {
    // Matched by decoded name, so "sch%65ma" counts too; every other pair is kept in its order.
    if (PercentDecode(parameter.first) != "schema") {
      kept.push_back(std::move(parameter));
      continue;
    }
    // A second `schema` fails even when it repeats the same value.
    if (named) return kZdbBadArgument;
    named = true;
    address->schema = PercentDecode(parameter.second);
  }
  // Only an absent parameter gets the default; "schema=" gives an empty name, which IsSchemaName
  // rejects.
  if (!named) address->schema = kDefaultStoreSchema;
  if (!IsSchemaName(address->schema)) return kZdbBadArgument;
  parts.parameters = std::move(kept);
  // The conninfo keeps the password, since libpq needs it to connect.
  address->conninfo = JoinServerUri(parts, true);
  return kZdbOk;
}

}  // namespace engine

// Any text that does not begin with a server scheme, and a null path, is not a server store.
bool ZdbIsServerStorePath(const char* path) {
  engine::ServerUri parts;
  return path && engine::SplitServerUri(path, &parts);
}

std::string ZdbStorePathForDisplay(const char* path) {
  if (!path) return std::string();
  engine::ServerUri parts;
  // A path that is not a server URI is shown unchanged.
  if (!engine::SplitServerUri(path, &parts)) return path;
  return engine::JoinServerUri(parts, false);
}
