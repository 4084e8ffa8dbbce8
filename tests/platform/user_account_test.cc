// Looking up the host's accounts, and a process becoming one of them for good (in child processes).
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/user_account.h"
#include "support/run_as_user.h"

namespace {

TEST(UserAccountTest, LooksUpAUserWithItsGroupsAndRefusesAnUnknownOne) {
  platform::UserAccount account;
  std::string error;
  ASSERT_TRUE(platform::LookUpAccount("root", &account, &error)) << error;
  EXPECT_EQ(account.uid, 0u);
  EXPECT_EQ(account.gid, 0u);
  EXPECT_FALSE(account.home.empty());
  EXPECT_NE(std::find(account.group_ids.begin(), account.group_ids.end(), 0u), account.group_ids.end());
  EXPECT_NE(std::find(account.group_names.begin(), account.group_names.end(), "root"), account.group_names.end());

  EXPECT_FALSE(platform::LookUpAccount("no-such-user-here", &account, &error));
  EXPECT_EQ(error, "no user 'no-such-user-here' on this host");
}

TEST(UserAccountTest, RootBecomesTheUserForGoodAndTheUserCannotBecomeRoot) {
  const passwd* nobody = ::getpwuid(test::kUnprivilegedUid);
  if (!nobody) GTEST_SKIP() << "no account with uid " << test::kUnprivilegedUid;
  platform::UserAccount user;
  std::string error;
  ASSERT_TRUE(platform::LookUpAccount(nobody->pw_name, &user, &error)) << error;

  if (::geteuid() == 0) {
    // Codes: 0 all well, 1 BecomeUser failed, 2 the ids are wrong, 3 root came back.
    EXPECT_EQ(test::RunInChild([&] {
                std::string why;
                if (!platform::BecomeUser(user, &why)) return 1;
                gid_t groups[64];
                const int count = ::getgroups(64, groups);
                const bool groups_right = count == static_cast<int>(user.group_ids.size());
                if (::getuid() != user.uid || ::getegid() != user.gid || !groups_right) return 2;
                return ::setuid(0) == 0 || ::setgid(0) == 0 ? 3 : 0;
              }),
              0);
  }
  platform::UserAccount root;
  ASSERT_TRUE(platform::LookUpAccount("root", &root, &error)) << error;
  // A user who is not root cannot become root; it is told why, and the process stays as it was.
  EXPECT_EQ(test::RunInChild(
                [&] {
                  const uid_t before = ::geteuid();
                  std::string why;
                  if (platform::BecomeUser(root, &why)) return 1;
                  return why.rfind("cannot take the groups of user 'root'", 0) == 0 && ::geteuid() == before ? 0 : 2;
                },
                true),
            0);
}

TEST(UserAccountTest, TheEnvironmentNamesTheUsersOwnPlaces) {
  platform::UserAccount account;
  account.name = "ann";
  account.home = "/home/ann";
  account.shell = "/bin/sh";
  EXPECT_EQ(test::RunInChild([&] {
              ::setenv("XDG_DATA_HOME", "/root/.local/share", 1);
              ::setenv("XDG_RUNTIME_DIR", "/run/user/0", 1);
              ::setenv("XDG_DATA_DIRS", "/usr/share", 1);
              platform::SetUserEnvironment(account);
              const auto is = [](const char* name, const char* value) {
                const char* set = std::getenv(name);
                return value ? set && std::string(set) == value : set == nullptr;
              };
              return is("HOME", "/home/ann") && is("USER", "ann") && is("LOGNAME", "ann") && is("SHELL", "/bin/sh") &&
                             is("XDG_DATA_HOME", "/home/ann/.local/share") &&
                             is("XDG_CONFIG_HOME", "/home/ann/.config") && is("XDG_RUNTIME_DIR", nullptr) &&
                             is("XDG_DATA_DIRS", "/usr/share")
                         ? 0
                         : 1;
            }),
            0);
}

}  // namespace
