// tavctl agent on a real store: started as root it becomes the user (an account of the test's own,
// seen through a private copy of the account files) and delivers into the user's folders and hive;
// started by a user for itself it works as that user; a link planted in the user's menu folders is
// refused; --dry-run changes nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "platform/registry_hive.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "support/run_as_user.h"
#include "support/temp_dir.h"
#include "tavobj/network_obj.h"
#include "tavobj/policy_obj.h"

namespace {

namespace fs = std::filesystem;

// The account the root tests make up: a user of its own, in a group of its own and in "tavstaff".
constexpr char kAgentUser[] = "tavagent";
constexpr uid_t kAgentUid = 64123;
constexpr gid_t kStaffGid = 64124;
constexpr char kPolicyKey[] = "Software\\Tav Agent";
constexpr char kProgramsKey[] = "SOFTWARE\\Corvane\\PLX\\4.0\\Desktop Configuration\\Programs";

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Every file and folder below `folder` (links as links) with its content: a picture to compare.
std::map<std::string, std::string> Picture(const std::string& folder) {
  std::map<std::string, std::string> picture;
  if (!fs::exists(folder)) return picture;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      picture[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      picture[name] = test::TempDir::ReadFile(entry.path().string());
    } else {
      picture[name] = "<folder>";
    }
  }
  return picture;
}

// The string value `name` of `key` in the hive file at `path`, or "<none>".
std::string HiveString(const std::string& path, const std::string& key, const std::string& name) {
  std::unique_ptr<platform::Hive> hive;
  platform::KeyPath key_path;
  std::int64_t found = 0;
  DWORD type = 0;
  std::string data;
  if (platform::Hive::Open(path, false, &hive) != ERROR_SUCCESS || platform::ParseKeyPath(key.c_str(), &key_path) ||
      hive->FindKey(platform::Hive::kRootKey, key_path, &found) || hive->GetValue(found, name, &type, &data)) {
    return "<none>";
  }
  return data.substr(0, data.find('\0'));
}

class AgentCommandTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    application_ = bench::StoreApplication(&database_, "Echo", "/bin/echo");
    // "Desk" is for the made-up user, for the staff group, and for nobody (the account an
    // unprivileged test runs as); "Other" for someone else.
    std::unique_ptr<CConfigurationObj> desk = bench::BuildConfiguration("Desk", 4, 2, *application_, "Tools");
    AddRecipient(desk.get(), CNetworkObj::kUser, kAgentUser);
    AddRecipient(desk.get(), CNetworkObj::kUser, SelfName().c_str());
    auto* policy = new CPolicyObj("greeting", nullptr);
    policy->m_Key = RegKeyToValue(HKEY_CURRENT_USER);
    policy->m_SubKey = kPolicyKey;
    policy->m_ValueName = "Greeting";
    policy->SetValue("hello");
    desk->AddPolicy(policy);
    desk->Append(&database_);
    desk_id_ = desk->GetId();
    std::unique_ptr<CConfigurationObj> other = bench::BuildConfiguration("Other", 2, 2, *application_);
    AddRecipient(other.get(), CNetworkObj::kUser, "someone-else");
    other->Append(&database_);
    ASSERT_EQ(database_.GetLastError(), kZdbOk);
    if (GetParam() == test::Backend::kSqlite) {
      ASSERT_TRUE(test::MakeReachable(location_.dir().path(), StorePath()));
    }
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);
    home_ = root_.File("home");
    fs::create_directory(home_);
  }

  void TearDown() override { ::unsetenv("TAVOBJ_ROOT"); }

  static void AddRecipient(CBrowsableObj* node, WORD type, const char* name) {
    auto* recipient = new CNetworkObj(name, nullptr);
    recipient->m_Type = type;
    node->AddRecipient(recipient);
  }

  // The account a test runs as when it runs for itself: nobody when the tests run as root (the
  // child gives root up), else the tests' own user.
  static std::string SelfName() {
    const passwd* entry = ::getpwuid(::geteuid() == 0 ? test::kUnprivilegedUid : ::geteuid());
    return entry ? entry->pw_name : "";
  }

  // Runs tavctl in a child process and returns its exit code and lines. `prepare` runs in the child
  // first (it returns false to give up). With `unprivileged`, the child gives up root first.
  int RunAgent(const std::vector<std::string>& args, std::vector<std::string>* lines,
               const std::function<bool()>& prepare, bool unprivileged) {
    // The child may have given root up: it writes into a file made for it.
    const std::string output = root_.WriteFile("agent-output.txt", "");
    ::chmod(output.c_str(), 0666);
    EXPECT_TRUE(test::MakeReachable(root_.path(), output));
    const int code = test::RunInChild(
        [&] {
          if (!prepare()) return 120;
          int tavctl_code = -1;
          std::ofstream out(output);
          for (const std::string& line : test::RunTavctl(args, &tavctl_code, true)) out << line << "\n";
          return tavctl_code;
        },
        unprivileged);
    lines->clear();
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) lines->push_back(line);
    return code;
  }

  // For a run as the user itself: its home is the test's folder, given to it, and the platform
  // root is its own below that home.
  int RunAsSelf(std::vector<std::string> args, std::vector<std::string>* lines) {
    if (::geteuid() == 0) {
      EXPECT_EQ(::chown(home_.c_str(), test::kUnprivilegedUid, test::kUnprivilegedUid), 0);
      EXPECT_TRUE(test::MakeReachable(root_.path(), home_));
    }
    args.insert(args.begin(), {"agent", "--user", SelfName(), "--store", StorePath()});
    return RunAgent(
        args, lines,
        [&] {
          ::setenv("HOME", home_.c_str(), 1);
          for (const char* name : {"TAVOBJ_ROOT", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) ::unsetenv(name);
          return true;
        },
        true);
  }

  // For a run as root for the made-up user: a private view of the account files names it (home:
  // the test's folder, owned by it), and the environment still names root's places, which the
  // agent must not use. False when this host does not allow the private view.
  int RunAsRootFor(std::vector<std::string>* lines, std::string* why) {
    std::ofstream(root_.File("passwd")) << test::TempDir::ReadFile("/etc/passwd") << kAgentUser << ":x:" << kAgentUid
                                        << ":" << kAgentUid << "::" << home_ << ":/bin/sh\n";
    std::ofstream(root_.File("group")) << test::TempDir::ReadFile("/etc/group") << kAgentUser << ":x:" << kAgentUid
                                       << ":\ntavstaff:x:" << kStaffGid << ":" << kAgentUser << "\n";
    EXPECT_EQ(::chown(home_.c_str(), kAgentUid, kAgentUid), 0);
    EXPECT_TRUE(test::MakeReachable(root_.path(), home_));
    const int code = RunAgent(
        {"agent", "--user", kAgentUser, "--store", StorePath()}, lines,
        [&] {
          if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
              ::mount(root_.File("passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
              ::mount(root_.File("group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0) {
            return false;
          }
          ::setenv("HOME", "/root", 1);
          ::setenv("XDG_DATA_HOME", root_.File("root-data").c_str(), 1);
          ::setenv("XDG_CONFIG_HOME", root_.File("root-config").c_str(), 1);
          ::unsetenv("TAVOBJ_ROOT");
          return true;
        },
        false);
    if (code == 120) *why = "this host does not let the test mount a private view of the account files";
    return code;
  }

  // True when the agent would run as another user than the test's, who cannot reach the test
  // server: its socket folder belongs to the user who started it.
  bool ServerOutOfReach() const { return GetParam() == test::Backend::kPostgres && ::geteuid() == 0; }

  // Takes the recipient `name` off the stored configuration "Desk".
  void TakeRecipientOffDesk(const std::string& name) {
    CConfigurationObj desk;
    desk.Restore(&database_, desk_id_);
    CObList* rights = desk.GetRights();
    for (POSITION position = rights->GetHeadPosition(); position;) {
      const POSITION here = position;
      auto* recipient = static_cast<CNetworkObj*>(rights->GetNext(position));
      if (recipient->GetName().str() != name) continue;
      rights->RemoveAt(here);
      delete recipient;
    }
    desk.Save(&database_);
    ASSERT_EQ(database_.GetLastError(), kZdbOk);
  }

  std::string home_;
  DWORD desk_id_ = 0;
  std::unique_ptr<CApplicationObj> application_;
};

TEST_P(AgentCommandTest, StartedAsRootItBecomesTheUserAndDeliversIntoTheUsersPlaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  if (ServerOutOfReach()) GTEST_SKIP() << "the test server's socket is private to the user who started it";
  std::vector<std::string> lines;
  std::string why;
  const int code = RunAsRootFor(&lines, &why);
  if (code == 120) GTEST_SKIP() << why;
  ASSERT_EQ(code, 0) << Joined(lines);
  for (const char* step : {"user: running as 'tavagent'", "Desk: restore: ", "Desk: registry: delivered",
                           "Desk: menu: ", "Desk: policies: 1 policies applied"}) {
    bool found = false;
    for (const std::string& line : lines) found = found || line.rfind(step, 0) == 0;
    EXPECT_TRUE(found) << step << "\n" << Joined(lines);
  }
  for (const std::string& line : lines) EXPECT_EQ(line.find("Other"), std::string::npos) << line;

  // The hive, the menu files and the journal are the user's, in the user's home.
  const std::string hive = home_ + "/.tavobj/registry/user-" + std::to_string(kAgentUid) + ".hive";
  EXPECT_EQ(HiveString(hive, kPolicyKey, "Greeting"), "hello");
  EXPECT_EQ(HiveString(hive, std::string(kProgramsKey) + "\\Group 1", ""), "537133056,");
  const std::string menu = home_ + "/.config/menus/applications-merged/tav-Desk.menu";
  ASSERT_TRUE(fs::exists(menu)) << Joined(lines);
  size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home_)) {
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kAgentUid) << entry.path();
    entries += entry.path().extension() == ".desktop";
  }
  EXPECT_EQ(entries, 4u);
  // Root's places, which the starting environment named, are untouched.
  EXPECT_FALSE(fs::exists(root_.File("root-data")));
  EXPECT_FALSE(fs::exists(root_.File("root-config")));
}

TEST_P(AgentCommandTest, AMenuFolderLinkedToASystemFileIsRefusedAndTheFileIsUntouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  if (ServerOutOfReach()) GTEST_SKIP() << "the test server's socket is private to the user who started it";
  const std::string victim = root_.WriteFile("system-file", "belongs to root\n");
  ::chmod(victim.c_str(), 0644);
  fs::create_directories(home_ + "/.local/share");
  fs::create_symlink(victim, home_ + "/.local/share/applications");
  ::lchown((home_ + "/.local").c_str(), kAgentUid, kAgentUid);
  ::lchown((home_ + "/.local/share").c_str(), kAgentUid, kAgentUid);
  ::lchown((home_ + "/.local/share/applications").c_str(), kAgentUid, kAgentUid);
  std::vector<std::string> lines;
  std::string why;
  const int code = RunAsRootFor(&lines, &why);
  if (code == 120) GTEST_SKIP() << why;
  EXPECT_EQ(code, 1) << Joined(lines);
  bool refused = false;
  for (const std::string& line : lines) refused = refused || line.rfind("Desk: menu: FAILED", 0) == 0;
  EXPECT_TRUE(refused) << Joined(lines);
  EXPECT_EQ(test::TempDir::ReadFile(victim), "belongs to root\n");
  EXPECT_TRUE(fs::is_symlink(home_ + "/.local/share/applications"));
}

TEST_P(AgentCommandTest, AUserRunsItForItselfAndADryRunChangesNothing) {
  if (ServerOutOfReach()) GTEST_SKIP() << "the test server's socket is private to the user who started it";
  std::vector<std::string> lines;
  const auto before = Picture(home_);
  int code = RunAsSelf({"--dry-run"}, &lines);
  ASSERT_EQ(code, 0) << Joined(lines);
  EXPECT_TRUE(test::HasLine(lines, "  would set HKEY_CURRENT_USER\\" + std::string(kProgramsKey) +
                                       "\\Group 1 [(default)] REG_SZ \"537133056,\""))
      << Joined(lines);
  // The dry run may make the platform's empty service folders, nothing else.
  for (const auto& [name, content] : Picture(home_)) {
    if (!before.count(name)) EXPECT_EQ(content, "<folder>") << name;
  }
  const uid_t self = ::geteuid() == 0 ? test::kUnprivilegedUid : ::geteuid();
  const std::string hive = home_ + "/.tavobj/registry/user-" + std::to_string(self) + ".hive";
  EXPECT_FALSE(fs::exists(hive));

  code = RunAsSelf({}, &lines);
  ASSERT_EQ(code, 0) << Joined(lines);
  EXPECT_EQ(HiveString(hive, kPolicyKey, "Greeting"), "hello");
  const auto delivered = Picture(home_);

  code = RunAsSelf({"--dry-run"}, &lines);
  ASSERT_EQ(code, 0) << Joined(lines);
  EXPECT_EQ(Picture(home_), delivered);  // the hive file among them, byte for byte
}

TEST_P(AgentCommandTest, WhatNoLongerAppliesIsTakenBack) {
  if (ServerOutOfReach()) GTEST_SKIP() << "the test server's socket is private to the user who started it";
  std::vector<std::string> lines;
  const auto before = Picture(home_);
  ASSERT_EQ(RunAsSelf({}, &lines), 0) << Joined(lines);
  const uid_t self = ::geteuid() == 0 ? test::kUnprivilegedUid : ::geteuid();
  const std::string hive = home_ + "/.tavobj/registry/user-" + std::to_string(self) + ".hive";
  ASSERT_EQ(HiveString(hive, kPolicyKey, "Greeting"), "hello");
  ASSERT_TRUE(fs::exists(home_ + "/.config/menus/applications-merged/tav-Desk.menu"));

  TakeRecipientOffDesk(SelfName());
  const auto delivered = Picture(home_);
  ASSERT_EQ(RunAsSelf({"--dry-run"}, &lines), 0) << Joined(lines);
  EXPECT_TRUE(test::HasLine(lines, "find: nothing applies to user '" + SelfName() + "'")) << Joined(lines);
  EXPECT_EQ(Picture(home_), delivered);

  ASSERT_EQ(RunAsSelf({}, &lines), 0) << Joined(lines);
  for (const char* step : {"Desk: withdraw menu: no longer applies", "Desk: withdraw policies: no longer applies"}) {
    bool found = false;
    for (const std::string& line : lines) found = found || line.rfind(step, 0) == 0;
    EXPECT_TRUE(found) << step << "\n" << Joined(lines);
  }
  EXPECT_EQ(HiveString(hive, kPolicyKey, "Greeting"), "<none>");
  // The menu files are gone; what stays is the platform's own (service folders, the hive with the
  // program menu keys, which have no record) and the user's base folders (~/.config, ~/.local/share).
  for (const auto& [name, content] : Picture(home_)) {
    EXPECT_TRUE(name.rfind(".tavobj", 0) == 0 || content == "<folder>" || before.count(name)) << name;
  }

  ASSERT_EQ(RunAsSelf({}, &lines), 0) << Joined(lines);  // nothing left to take back
  for (const std::string& line : lines) EXPECT_EQ(line.find("withdraw"), std::string::npos) << line;
}

TEST_P(AgentCommandTest, UsersNoOneNamesUnknownUsersAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string line;  // a line the output must hold; empty: any
  };
  const std::string store = StorePath();
  const std::string root_name = ::getpwuid(::geteuid())->pw_name;
  std::vector<Case> cases = {
      {{"agent", "--user", root_name, "--store", store}, 0, "find: nothing applies to user '" + root_name + "'"},
      {{"agent", "--user", "no-such-user-here", "--store", store}, 1,
       "tavctl agent: no user 'no-such-user-here' on this host"},
      {{"agent", "--store", store}, 2, ""},
      {{"agent", "--user", root_name, "--bogus"}, 2, ""},
      {{"agent", "--user", root_name, "--store", root_.File("missing.tav")}, 1, ""},
  };
  for (const Case& c : cases) {
    int code = -1;
    const std::vector<std::string> lines = test::RunTavctl(c.args, &code, true);
    EXPECT_EQ(code, c.code) << Joined(lines);
    if (!c.line.empty()) EXPECT_TRUE(test::HasLine(lines, c.line)) << Joined(lines);
  }
  // A user other than root may not run it for someone else.
  std::vector<std::string> lines;
  const int code = RunAgent({"agent", "--user", "root", "--store", store}, &lines, [] { return true; }, true);
  EXPECT_EQ(code, 1) << Joined(lines);
  EXPECT_TRUE(test::HasLine(lines, "tavctl agent: only root can run the agent for another user ('root')"))
      << Joined(lines);
}

INSTANTIATE_TEST_SUITE_P(Backends, AgentCommandTest, test::AllBackends(), test::BackendName);

}  // namespace
