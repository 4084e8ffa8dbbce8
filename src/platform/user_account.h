// The host's user accounts: looking one up with its groups, and making the process that user.
//
// A program that works on a user's behalf (the login agent) looks the user up here and, when it
// runs as root, becomes that user before it touches anything the user controls, so that what it
// writes is written with the user's rights and no more.
#ifndef TAVOBJ_PLATFORM_USER_ACCOUNT_H_
#define TAVOBJ_PLATFORM_USER_ACCOUNT_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

struct UserAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;  // the primary group
  std::string home;
  std::string shell;
  std::vector<gid_t> group_ids;         // every group the user is in, the primary one among them
  std::vector<std::string> group_names;  // their names (a group without a name is left out)
};

// Looks `name` up in the account database, with its groups. False, with *error, when there is no
// such user or the look-up fails.
bool LookUpAccount(const std::string& name, UserAccount* account, std::string* error);

// Makes the process `account` for good: its supplementary groups, then its group, then its user
// (in that order, since each step needs the rights the next one gives up), each checked; then
// checks that the real, effective and saved ids are the user's and that root cannot be had back.
// False, with *error, when any step fails: the caller must then stop, since the process may hold
// some of the user's ids and some of its own.
bool BecomeUser(const UserAccount& account, std::string* error);

// Points the environment at the user's own places: HOME, USER, LOGNAME and SHELL from the account;
// XDG_DATA_HOME and XDG_CONFIG_HOME at their defaults below the home folder; XDG_CACHE_HOME,
// XDG_STATE_HOME and XDG_RUNTIME_DIR, which named the starting user's places, are removed (the
// system-wide XDG_DATA_DIRS and XDG_CONFIG_DIRS stay).
void SetUserEnvironment(const UserAccount& account);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_USER_ACCOUNT_H_
