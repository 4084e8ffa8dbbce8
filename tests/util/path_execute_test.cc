#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/network.h"
#include "platform/process_launcher.h"
#include "platform/registry_service.h"
#include "platform/shell.h"
#include "support/echo_record.h"
#include "support/registry_values.h"
#include "support/temp_dir.h"
#include "tavobj/path.h"
#include "tavobj/platform/process.h"

namespace {

using Args = std::vector<std::string>;

constexpr char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";

// Every program that the platform starts, by host path.
class RecordingLauncher : public platform::ForwardingProcessLauncher {
 public:
  RecordingLauncher() : ForwardingProcessLauncher(platform::ProcessLauncher::Default()) {}
  int Spawn(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
            bool inherit, pid_t* pid) override {
    programs.push_back(program);
    return ForwardingProcessLauncher::Spawn(program, argv, folder, inherit, pid);
  }
  std::vector<std::string> programs;
};

class RecordingConnections : public platform::ForwardingNetworkConnections {
 public:
  RecordingConnections() : ForwardingNetworkConnections(platform::NetworkConnections::Default()) {}
  DWORD AddConnection(const platform::NETRESOURCE& resource, LPCSTR password, LPCSTR user, DWORD flags) override {
    remote_names.push_back(resource.lpRemoteName);
    return ForwardingNetworkConnections::AddConnection(resource, password, user, flags);
  }
  std::vector<std::string> remote_names;
};

// A shell whose plain ShellExecute fails once, as when the shell cannot open a document itself.
class ShellFailingOnce : public platform::ForwardingShell {
 public:
  ShellFailingOnce() : ForwardingShell(platform::Shell::Default()) {}
  std::intptr_t ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                             int show) override {
    if (failures_left-- > 0) return platform::SE_ERR_NOASSOC;
    return ForwardingShell::ShellExecute(owner, verb, file, parameters, directory, show);
  }
  int failures_left = 1;
};

class CountingRegistry : public platform::ForwardingRegistryService {
 public:
  CountingRegistry() : ForwardingRegistryService(platform::RegistryService::Default()) {}
  LONG OpenKey(HKEY key, const char* sub_key, REGSAM access, HKEY* result) override {
    ++calls;
    return ForwardingRegistryService::OpenKey(key, sub_key, access, result);
  }
  LONG DeleteKey(HKEY key, const char* sub_key) override {
    ++calls;
    return ForwardingRegistryService::DeleteKey(key, sub_key);
  }
  int calls = 0;
};

// Drives C: (boot drive) and D:, the shares \\APPSRV\APPS and \\APPSRV\AGENTS; the program
// D:\BIN\ECHO_ARGS.EXE (the echo_args test program), the folder D:\WORK, documents in D:\DOCS,
// and the suite's metering program C:\AGENTS\DAREDA32.EXE (the meter_stub test program).
class ExecuteTest : public test::PlatformTest {
 protected:
  ExecuteTest() : echo_(root_.File("echo")) {
    for (const char* folder : {"c/TAV", "c/AGENTS", "d/BIN", "d/WORK", "d/DOCS", "apps/Tools", "agents", "pathdir"}) {
      std::filesystem::create_directories(root_.File(folder));
    }
    WritePlatformConfig("[Drives]\nC=" + root_.File("c") + "\nD=" + root_.File("d") +
                        "\n[Shares]\n\\\\APPSRV\\APPS=" + root_.File("apps") + "\n\\\\APPSRV\\AGENTS=" +
                        root_.File("agents") + "\n[Suite]\nInitFile=C:\\TAV\\TAVSUITE.INI\n");
    root_.WriteFile("c/TAV/TAVSUITE.INI", "[Directories]\nLocalAgentsDir=\\AGENTS\n");
    std::filesystem::copy_file(test::TestProgramPath("meter_stub"), root_.File("c/AGENTS/DAREDA32.EXE"));
    std::filesystem::copy_file(test::TestProgramPath("echo_args"), Program());
    std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("apps/Tools/ECHO_ARGS.EXE"));
    root_.WriteFile("d/DOCS/READ ME.tavdoc", "a document");
    platform::ProcessLauncher::SetDefault(&launcher_);
    platform::NetworkConnections::SetDefault(&connections_);
  }
  ~ExecuteTest() override {
    platform::ProcessLauncher::SetDefault(nullptr);
    platform::NetworkConnections::SetDefault(nullptr);
    platform::Shell::SetDefault(nullptr);
    platform::RegistryService::SetDefault(nullptr);
    ::unsetenv("TAVOBJ_METER_KEEP");
  }

  std::string Program() { return root_.File("d/BIN/ECHO_ARGS.EXE"); }
  std::string Document() { return root_.File("d/DOCS/READ ME.tavdoc"); }
  std::string Meter() { return root_.File("c/AGENTS/DAREDA32.EXE"); }
  void RegisterDocuments() {
    test::RegisterAssociation(".tavdoc", "TavDoc.File", "open", R"("D:\BIN\ECHO_ARGS.EXE" "%1")");
  }
  // The hand-off files left in the temporary folder.
  int HandOffFilesLeft() {
    int count = 0;
    std::filesystem::path folder = root_.File("tmp");
    if (!std::filesystem::exists(folder)) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("TAV", 0) == 0) ++count;
    }
    return count;
  }

  test::EchoFile echo_;
  RecordingLauncher launcher_;
  RecordingConnections connections_;
};

TEST_F(ExecuteTest, ProgramOnAMappedDriveStartsWithItsArgumentsInItsFolder) {
  CPathSpec path(R"(D:\BIN\ECHO_ARGS.EXE)");
  EXPECT_EQ(path.Execute(R"(-a "b c" d\"e)", R"(D:\WORK)", SW_SHOWNORMAL, 0), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  EXPECT_EQ(record.argv, (Args{Program(), "-a", "b c", "d\"e"}));
  EXPECT_EQ(record.cwd, std::filesystem::canonical(root_.File("d/WORK")).string());
  EXPECT_STREQ(path, R"(D:\BIN\ECHO_ARGS.EXE)");
}

TEST_F(ExecuteTest, EmptyFolderMeansTheCallersFolder) {
  CPathSpec path(R"(d:\bin\echo_args.exe)");
  EXPECT_EQ(path.Execute("", "", SW_SHOWNORMAL, 0), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  EXPECT_EQ(record.argv, (Args{Program()}));
  EXPECT_EQ(record.cwd, std::filesystem::current_path().string());
}

TEST_F(ExecuteTest, ProgramOnAShareIsStartedAfterItsShareIsConnected) {
  CPathSpec path(R"(\\APPSRV\APPS\TOOLS\ECHO_ARGS.EXE)");
  EXPECT_EQ(path.Execute("x", nullptr, SW_SHOWNORMAL, 0), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  EXPECT_EQ(record.argv, (Args{root_.File("apps/Tools/ECHO_ARGS.EXE"), "x"}));
  EXPECT_EQ(connections_.remote_names, Args{R"(\\APPSRV\APPS)"});
}

TEST_F(ExecuteTest, MissingPathStartsNothing) {
  CPathSpec path(R"(D:\BIN\MISSING.EXE)");
  EXPECT_EQ(path.Execute("x", nullptr, SW_SHOWNORMAL, 0), 0);
  EXPECT_EQ(path.Execute("x", nullptr, SW_SHOWNORMAL, 1), 0);
  EXPECT_TRUE(launcher_.programs.empty());
}

TEST_F(ExecuteTest, DocumentOpensThroughItsRegisteredAssociation) {
  RegisterDocuments();
  CPathSpec path(R"(D:\DOCS\READ ME.TAVDOC)");
  EXPECT_EQ(path.Execute("ignored", nullptr, SW_SHOWNORMAL, 0), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  EXPECT_EQ(record.argv, (Args{Program(), Document()}));
}

TEST_F(ExecuteTest, DocumentTheShellCannotOpenGoesToItsAssociatedProgramUnmetered) {
  RegisterDocuments();
  ShellFailingOnce shell;
  platform::Shell::SetDefault(&shell);
  CPathSpec path(R"(D:\DOCS\READ ME.tavdoc)");
  EXPECT_EQ(path.Execute("replaced by the document", nullptr, SW_SHOWNORMAL, 1), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  // The document is the only argument; the metering program was never involved.
  EXPECT_EQ(record.argv, (Args{Program(), Document()}));
  EXPECT_EQ(launcher_.programs, Args{Program()});
  EXPECT_EQ(HandOffFilesLeft(), 0);
}

TEST_F(ExecuteTest, MeteringIsNeverAppliedToDocuments) {
  RegisterDocuments();
  CPathSpec path(R"(D:\DOCS\READ ME.tavdoc)");
  EXPECT_EQ(path.Execute("", nullptr, SW_SHOWNORMAL, 1), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  EXPECT_EQ(record.argv, (Args{Program(), Document()}));
  EXPECT_EQ(launcher_.programs, Args{Program()});
}

TEST_F(ExecuteTest, AProgramOfThisHostWithoutAProgramExtensionStartsAsAProgram) {
  std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("d/BIN/TOOL"));
  ShellFailingOnce shell;  // the document route would fail
  platform::Shell::SetDefault(&shell);
  CPathSpec path(R"(D:\BIN\TOOL)");
  EXPECT_EQ(path.Execute(R"(one "two three")", nullptr, SW_SHOWNORMAL, 0), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  EXPECT_EQ(record.argv, (Args{root_.File("d/BIN/TOOL"), "one", "two three"}));
  EXPECT_EQ(shell.failures_left, 1);  // started directly, not as a document
  // Metered like any program.
  EXPECT_EQ(path.Execute("", nullptr, SW_SHOWNORMAL, 1), 1);
  ASSERT_TRUE(echo_.Wait(&record));
  EXPECT_EQ(record.argv[0], Meter());
  EXPECT_EQ(record.handoff, "[TAV Meter]\nApp=D:\\BIN\\TOOL\nArgs=\nShow=1\n");
}

TEST_F(ExecuteTest, RetryThroughTheAssociationIsMadeOnce) {
  // The associated "program" is a file the shell cannot open either (without an execute bit it is
  // no program of this host), and it is its own association: one retry, then 0.
  std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("d/BIN/TOOL"));
  std::filesystem::permissions(root_.File("d/BIN/TOOL"), std::filesystem::perms::owner_read);
  test::RegisterAssociation(".tavdoc", "TavDoc.File", "open", R"(D:\BIN\TOOL "%1")");
  ShellFailingOnce shell;
  shell.failures_left = 100;
  platform::Shell::SetDefault(&shell);
  CPathSpec path(R"(D:\DOCS\READ ME.tavdoc)");
  EXPECT_EQ(path.Execute("", nullptr, SW_SHOWNORMAL, 0), 0);
  EXPECT_EQ(shell.failures_left, 98);
  EXPECT_TRUE(launcher_.programs.empty());
}

TEST_F(ExecuteTest, MeteredStartIsHandedToTheMeteringProgramWhichAcknowledgesIt) {
  CPathSpec path(R"(D:\BIN\ECHO_ARGS.EXE)");
  EXPECT_EQ(path.Execute(R"(a "b c")", R"(D:\WORK)", SW_SHOWMINIMIZED, 1), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  ASSERT_EQ(record.argv.size(), 2u);
  EXPECT_EQ(record.argv[0], Meter());
  ASSERT_EQ(record.argv[1].rfind("/TAV:", 0), 0u);
  std::string hand_off = record.argv[1].substr(5);
  EXPECT_EQ(std::filesystem::path(hand_off).filename().string().rfind("TAV", 0), 0u);
  EXPECT_EQ(record.handoff,
            "[TAV Meter]\nApp=D:\\BIN\\ECHO_ARGS.EXE\nArgs=a \"b c\"\nFolder=D:\\WORK\nShow=2\n");
  EXPECT_FALSE(std::filesystem::exists(hand_off));
  EXPECT_EQ(launcher_.programs, Args{Meter()});  // the program itself is the metering program's to start
}

TEST_F(ExecuteTest, MeteringProgramThatLeavesTheHandOffFileFailsTheStart) {
  ::setenv("TAVOBJ_METER_KEEP", "1", 1);
  CPathSpec path(R"(D:\BIN\ECHO_ARGS.EXE)");
  EXPECT_EQ(path.Execute("", nullptr, SW_SHOWNORMAL, 1), 0);
  test::EchoRecord record;
  ASSERT_TRUE(echo_.Wait(&record));
  EXPECT_EQ(record.handoff, "[TAV Meter]\nApp=D:\\BIN\\ECHO_ARGS.EXE\nArgs=\nShow=1\n");
  EXPECT_EQ(HandOffFilesLeft(), 0);
}

TEST_F(ExecuteTest, MeteredStartWithoutAMeteringProgramOrWithALineBreakStartsNothing) {
  CPathSpec path(R"(D:\BIN\ECHO_ARGS.EXE)");
  EXPECT_EQ(path.Execute("first\nFolder=/", nullptr, SW_SHOWNORMAL, 1), 0);
  std::filesystem::remove(Meter());
  EXPECT_EQ(path.Execute("x", nullptr, SW_SHOWNORMAL, 1), 0);
  EXPECT_TRUE(launcher_.programs.empty());
  EXPECT_EQ(HandOffFilesLeft(), 0);
}

TEST_F(ExecuteTest, AdjustingLeavesExistingEmptyAndRemotePathsAndTheRegistryAlone) {
  CountingRegistry registry;
  platform::RegistryService::SetDefault(&registry);
  for (const char* text : {R"(D:\BIN\ECHO_ARGS.EXE)", "", R"(\\APPSRV\APPS\TOOLS\MISSING.EXE)",
                           R"(\\NOSRV\NOSHARE\MISSING.EXE)", R"(D:\MISSING\)"}) {
    SCOPED_TRACE(text);
    CPathSpec path(text);
    path.AdjustToLocalMachine();
    EXPECT_STREQ(path, text);
  }
  EXPECT_EQ(registry.calls, 0);
}

TEST_F(ExecuteTest, AdjustingTakesTheProgramRegisteredForThisMachine) {
  test::SetRegistryString(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\EDITOR.EXE", nullptr,
                          R"(D:\BIN\ECHO_ARGS.EXE)");
  CPathSpec path(R"(C:\Program Files\Editor\editor.exe)");
  path.AdjustToLocalMachine();
  EXPECT_STREQ(path, R"(D:\BIN\ECHO_ARGS.EXE)");
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\EDITOR.EXE"));
}

TEST_F(ExecuteTest, RegistrationOfTheLongestPathIsTakenAndKept) {
  // D:\<folder>\LONGEST.EXE of 259 characters: with its terminating zero it fills the 260-byte
  // buffer that the registration is read into.
  std::string folder(259 - std::strlen(R"(D:\)") - std::strlen(R"(\LONGEST.EXE)"), 'f');
  std::string registered = R"(D:\)" + folder + R"(\LONGEST.EXE)";
  ASSERT_EQ(registered.size(), 259u);
  std::filesystem::create_directories(root_.File("d/" + folder));
  root_.WriteFile("d/" + folder + "/LONGEST.EXE", "");
  std::string key = std::string(kAppPaths) + "\\LONGEST.EXE";
  test::SetRegistryString(HKEY_LOCAL_MACHINE, key, nullptr, registered);

  CPathSpec path(R"(C:\OLD\longest.exe)");
  path.AdjustToLocalMachine();
  EXPECT_STREQ(path, registered.c_str());
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, key));
}

TEST_F(ExecuteTest, StaleRegistrationIsRemovedAndThePathSearched) {
  std::string stale = std::string(kAppPaths) + "\\STALE.EXE";
  test::SetRegistryString(HKEY_LOCAL_MACHINE, stale, nullptr, R"(D:\NOWHERE\STALE.EXE)");
  test::SetRegistryString(HKEY_LOCAL_MACHINE, stale + "\\Extra", nullptr, "below the registration");
  test::SetRegistryString(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\OTHER.EXE", nullptr, "kept");
  root_.WriteFile("pathdir/Stale.exe", "");
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", root_.File("pathdir").c_str(), 1);

  CPathSpec found(R"(C:\OLD\stale.exe)");
  found.AdjustToLocalMachine();
  CPathSpec unknown(R"(C:\OLD\unknown.exe)");
  unknown.AdjustToLocalMachine();
  ::setenv("PATH", saved_path.c_str(), 1);

  EXPECT_STREQ(found, root_.File("pathdir/Stale.exe").c_str());
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, stale));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(kAppPaths) + "\\OTHER.EXE"));
  EXPECT_STREQ(unknown, R"(C:\OLD\unknown.exe)");
}

TEST_F(ExecuteTest, ConnectingTakesTheShareRootOfAUNCPath) {
  struct {
    const char* path;
    int result;
    const char* connected;
  } cases[] = {
      {R"(\\APPSRV\APPS\Tools\ECHO_ARGS.EXE)", 1, R"(\\APPSRV\APPS)"},
      {R"(\\APPSRV\APPS)", 1, R"(\\APPSRV\APPS)"},
      {R"(\\appsrv\apps\)", 1, R"(\\appsrv\apps)"},
      {R"(\\srv\share\dir\x.exe)", 0, R"(\\srv\share)"},
      {R"(\\srv\share)", 0, R"(\\srv\share)"},
      {R"(D:\BIN\ECHO_ARGS.EXE)", 1, nullptr},
      {"relative\\x.exe", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    connections_.remote_names.clear();
    EXPECT_EQ(CPathSpec(c.path).ConnectTo(), c.result);
    EXPECT_EQ(connections_.remote_names, c.connected ? Args{c.connected} : Args{});
  }
}

TEST_F(ExecuteTest, AssociatedProgramOfAFileType) {
  EXPECT_TRUE(CPathSpec(R"(D:\DOCS\READ ME.tavdoc)").GetAssociatedExe().IsEmpty());
  RegisterDocuments();
  EXPECT_STREQ(CPathSpec(R"(D:\DOCS\READ ME.tavdoc)").GetAssociatedExe(), R"(D:\BIN\ECHO_ARGS.EXE)");
  EXPECT_TRUE(CPathSpec(R"(D:\DOCS\ABSENT.tavdoc)").GetAssociatedExe().IsEmpty());
}

}  // namespace
