// NetworkConnections: connecting the network shares of the platform's share table (path_map.h).
//
// A share is reachable when it is in the table of <root>/platform.ini ([Shares]) and its host
// folder exists. A connection without a local name only checks that; one with a local drive
// name ("X:") also records the drive in [Connections] (PathMap's ConnectDrive). A connection stays
// until the table changes; there is nothing to disconnect.
//
// One interface with one real implementation (Default()); a test wraps it
// (ForwardingNetworkConnections) to see or refuse connections and installs it with SetDefault().
#ifndef TAVOBJ_PLATFORM_NETWORK_H_
#define TAVOBJ_PLATFORM_NETWORK_H_

#include "tavobj/platform/types.h"

namespace platform {

constexpr DWORD RESOURCETYPE_ANY = 0;
constexpr DWORD RESOURCETYPE_DISK = 1;

struct NETRESOURCE {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  LPSTR lpLocalName;   // "X:" or null
  LPSTR lpRemoteName;  // \\server\share
  LPSTR lpComment;
  LPSTR lpProvider;
};

class NetworkConnections {
 public:
  virtual ~NetworkConnections() = default;

  // Connects resource.lpRemoteName. User name and password are not used: shares of the table are
  // open to every caller. ERROR_SUCCESS, ERROR_BAD_DEV_TYPE (not a disk), ERROR_BAD_NET_NAME (not
  // a share of the table), ERROR_BAD_NETPATH (its folder is missing), or ConnectDrive's code.
  virtual DWORD AddConnection(const NETRESOURCE& resource, LPCSTR password, LPCSTR user_name, DWORD flags) = 0;

  static NetworkConnections* Default();
  // Installs `connections` (not owned); null restores the share table.
  static void SetDefault(NetworkConnections* connections);
};

class ForwardingNetworkConnections : public NetworkConnections {
 public:
  explicit ForwardingNetworkConnections(NetworkConnections* target) : target_(target) {}
  DWORD AddConnection(const NETRESOURCE& resource, LPCSTR password, LPCSTR user_name, DWORD flags) override {
    return target_->AddConnection(resource, password, user_name, flags);
  }

 private:
  NetworkConnections* target_;
};

// The desktop platform's call, through NetworkConnections::Default(). A null resource gives
// ERROR_INVALID_PARAMETER.
DWORD WNetAddConnection2(const NETRESOURCE* resource, LPCSTR password, LPCSTR user_name, DWORD flags);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_NETWORK_H_
