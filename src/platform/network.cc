#include "platform/network.h"

#include <atomic>
#include <string>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "tavobj/platform/error_codes.h"

namespace platform {

namespace {

class ShareTableConnections : public NetworkConnections {
 public:
  DWORD AddConnection(const NETRESOURCE& resource, LPCSTR, LPCSTR, DWORD) override {
    if (resource.dwType != RESOURCETYPE_DISK && resource.dwType != RESOURCETYPE_ANY) return ERROR_BAD_DEV_TYPE;
    const char* share = resource.lpRemoteName;
    if (!share || !ShareExists(share)) return ERROR_BAD_NET_NAME;
    std::string folder;
    if (!ToHostPath(share, &folder) || !FileSystem::Default()->IsDirectory(folder)) return ERROR_BAD_NETPATH;
    const char* local = resource.lpLocalName;
    if (!local || !*local) return ERROR_SUCCESS;
    if (!IsAlpha(local[0]) || local[1] != ':' || local[2] != '\0') return ERROR_BAD_DEVICE;
    return ConnectDrive(local[0], share);
  }
};

ShareTableConnections share_table_connections;
std::atomic<NetworkConnections*> installed_connections{nullptr};

}  // namespace

NetworkConnections* NetworkConnections::Default() {
  NetworkConnections* connections = installed_connections.load();
  return connections ? connections : &share_table_connections;
}

void NetworkConnections::SetDefault(NetworkConnections* connections) { installed_connections.store(connections); }

DWORD WNetAddConnection2(const NETRESOURCE* resource, LPCSTR password, LPCSTR user_name, DWORD flags) {
  if (!resource) return ERROR_INVALID_PARAMETER;
  return NetworkConnections::Default()->AddConnection(*resource, password, user_name, flags);
}

}  // namespace platform
