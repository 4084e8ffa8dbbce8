#include "platform/user_account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Calls a reentrant look-up (getpwnam_r and the like) with a buffer that grows while the entry
// does not fit. The look-up's result: 0 with *found set or null (no entry), or an errno value.
template <typename Entry, typename LookUp>
int LookUpEntry(LookUp look_up, Entry* entry, Entry** found, std::vector<char>* buffer) {
  buffer->resize(1024);
  for (;;) {
    const int result = look_up(entry, buffer->data(), buffer->size(), found);
    if (result != ERANGE || buffer->size() >= (1u << 20)) return result;
    buffer->resize(buffer->size() * 2);
  }
}

bool FromPasswd(const passwd& entry, UserAccount* account, std::string* error) {
  account->name = entry.pw_name;
  account->uid = entry.pw_uid;
  account->gid = entry.pw_gid;
  account->home = entry.pw_dir ? entry.pw_dir : "";
  account->shell = entry.pw_shell ? entry.pw_shell : "";
  int count = 16;
  account->group_ids.assign(count, 0);
  while (::getgrouplist(entry.pw_name, entry.pw_gid, account->group_ids.data(), &count) < 0) {
    if (count <= static_cast<int>(account->group_ids.size())) {
      *error = "cannot list the groups of user '" + account->name + "'";
      return false;
    }
    account->group_ids.assign(count, 0);
  }
  account->group_ids.resize(count);
  account->group_names.clear();
  for (gid_t id : account->group_ids) {
    group group_entry;
    group* found = nullptr;
    std::vector<char> buffer;
    const int result = LookUpEntry<group>(
        [id](group* out, char* data, size_t size, group** result) { return ::getgrgid_r(id, out, data, size, result); },
        &group_entry, &found, &buffer);
    if (result == 0 && found) account->group_names.emplace_back(found->gr_name);
  }
  return true;
}

}  // namespace

bool LookUpAccount(const std::string& name, UserAccount* account, std::string* error) {
  passwd entry;
  passwd* found = nullptr;
  std::vector<char> buffer;
  const int result = LookUpEntry<passwd>(
      [&name](passwd* out, char* data, size_t size, passwd** result) {
        return ::getpwnam_r(name.c_str(), out, data, size, result);
      },
      &entry, &found, &buffer);
  if (result != 0) {
    *error = "cannot look up user '" + name + "': " + std::strerror(result);
    return false;
  }
  if (!found) {
    *error = "no user '" + name + "' on this host";
    return false;
  }
  return FromPasswd(entry, account, error);
}

bool BecomeUser(const UserAccount& account, std::string* error) {
  const std::string who = "user '" + account.name + "'";
  if (::setgroups(account.group_ids.size(), account.group_ids.data()) != 0) {
    *error = "cannot take the groups of " + who + ": " + std::strerror(errno);
    return false;
  }
  if (::setresgid(account.gid, account.gid, account.gid) != 0) {
    *error = "cannot take the group of " + who + ": " + std::strerror(errno);
    return false;
  }
  if (::setresuid(account.uid, account.uid, account.uid) != 0) {
    *error = "cannot become " + who + ": " + std::strerror(errno);
    return false;
  }
  uid_t real = 0, effective = 0, saved = 0;
  gid_t real_group = 0, effective_group = 0, saved_group = 0;
  if (::getresuid(&real, &effective, &saved) != 0 || real != account.uid || effective != account.uid ||
      saved != account.uid || ::getresgid(&real_group, &effective_group, &saved_group) != 0 ||
      real_group != account.gid || effective_group != account.gid || saved_group != account.gid) {
    *error = "the process did not fully become " + who;
    return false;
  }
  if (account.uid != 0 && (::setuid(0) == 0 || ::seteuid(0) == 0 || (account.gid != 0 && ::setegid(0) == 0))) {
    *error = "root could be regained after becoming " + who;
    return false;
  }
  return true;
}

void SetUserEnvironment(const UserAccount& account) {
  ::setenv("HOME", account.home.c_str(), 1);
  ::setenv("USER", account.name.c_str(), 1);
  ::setenv("LOGNAME", account.name.c_str(), 1);
  ::setenv("SHELL", account.shell.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (account.home + "/.local/share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (account.home + "/.config").c_str(), 1);
  for (const char* name : {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) ::unsetenv(name);
}

}  // namespace platform
