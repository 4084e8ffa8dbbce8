#include "platform/network.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/path_map.h"
#include "support/temp_dir.h"
#include "tavobj/platform/error_codes.h"

namespace {

// The share table holds \\APPSRV\APPS (its folder exists) and \\APPSRV\GONE (its folder does not).
class NetworkTest : public test::PlatformTest {
 protected:
  NetworkTest() {
    std::filesystem::create_directories(root_.File("apps"));
    WritePlatformConfig("[Drives]\nC=" + root_.File("c") + "\n[Shares]\n\\\\APPSRV\\APPS=" + root_.File("apps") +
                        "\n\\\\APPSRV\\GONE=" + root_.File("gone") + "\n");
  }

  DWORD Connect(const char* remote, const char* local = nullptr, DWORD type = platform::RESOURCETYPE_DISK) {
    std::string remote_name = remote ? remote : "", local_name = local ? local : "";
    platform::NETRESOURCE resource = {};
    resource.dwType = type;
    resource.lpRemoteName = remote ? remote_name.data() : nullptr;
    resource.lpLocalName = local ? local_name.data() : nullptr;
    return platform::WNetAddConnection2(&resource, nullptr, nullptr, 0);
  }
};

TEST_F(NetworkTest, SharesOfTheTableConnectWhenTheirFolderIsThere) {
  EXPECT_EQ(Connect(R"(\\appsrv\apps)"), ERROR_SUCCESS);
  EXPECT_EQ(Connect(R"(\\APPSRV\APPS\)"), ERROR_SUCCESS);
  EXPECT_EQ(Connect(R"(\\APPSRV\GONE)"), static_cast<DWORD>(ERROR_BAD_NETPATH));
  EXPECT_EQ(Connect(R"(\\APPSRV\OTHER)"), static_cast<DWORD>(ERROR_BAD_NET_NAME));
  EXPECT_EQ(Connect(R"(\\APPSRV\APPS\dir)"), static_cast<DWORD>(ERROR_BAD_NET_NAME));
  EXPECT_EQ(Connect(nullptr), static_cast<DWORD>(ERROR_BAD_NET_NAME));
  EXPECT_EQ(Connect(R"(\\APPSRV\APPS)", nullptr, 2), static_cast<DWORD>(ERROR_BAD_DEV_TYPE));
  EXPECT_EQ(platform::WNetAddConnection2(nullptr, nullptr, nullptr, 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(NetworkTest, ConnectionWithALocalNameMakesARemoteDrive) {
  EXPECT_EQ(Connect(R"(\\APPSRV\APPS)", "X:"), ERROR_SUCCESS);
  EXPECT_EQ(platform::GetDriveType("X:\\"), platform::kDriveRemote);
  std::string host;
  EXPECT_TRUE(platform::ToHostPath(R"(X:\tool.exe)", &host));
  EXPECT_EQ(host, root_.File("apps/tool.exe"));
  EXPECT_NE(Connect(R"(\\APPSRV\APPS)", "C:"), ERROR_SUCCESS);  // a local drive already
  EXPECT_EQ(Connect(R"(\\APPSRV\APPS)", "XY"), static_cast<DWORD>(ERROR_BAD_DEVICE));
}

}  // namespace
