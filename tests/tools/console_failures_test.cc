// What an administrator meets when the store is not what it should be: missing, not a store at all,
// cut short, or on a read-only medium. Every store command fails with exit code 1 and a message
// that names the store, never crashes, and leaves the file as it was. Also: progress of a long
// walk shows on a terminal and nowhere else.
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "support/child_program.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/tav_database.h"

namespace {

using Lines = std::vector<std::string>;

// One command over the store; `creates`: it makes a store that is not there; `writes`: it changes
// the store (refused on a read-only medium).
struct StoreCommand {
  Lines args;
  bool creates;
  bool writes;
};

class ConsoleFailuresTest : public test::PlatformTest {
 protected:
  ConsoleFailuresTest() { ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1); }
  ~ConsoleFailuresTest() override { ::unsetenv("TAVOBJ_ROOT"); }

  // A store at `path` holding Sales: Office with the item Editor (of /usr/bin/env), and a policy-free
  // tree; the store is closed again.
  static void MakeStore(const std::string& path, int items = 1) {
    CTavDatabase database;
    ASSERT_TRUE(database.Open(path.c_str(), 0, 0));
    std::unique_ptr<CApplicationObj> application = bench::StoreApplication(&database, "Editor", "/usr/bin/env");
    std::unique_ptr<CConfigurationObj> config = bench::BuildConfiguration("Sales", items, 1000, *application);
    config->Append(&database);
    ASSERT_EQ(database.GetLastError(), kZdbOk);
  }

  // Every command of the console that opens the store, once.
  std::vector<StoreCommand> Commands() const {
    return {
        {{"config", "list"}, false, false},
        {{"config", "show", "Sales"}, false, false},
        {{"config", "new", "North"}, true, true},
        {{"config", "set", "Sales", "--active", "yes"}, false, true},
        {{"config", "rm", "Sales"}, false, true},
        {{"group", "list", "Sales"}, false, false},
        {{"group", "add", "Sales", "Tools"}, false, true},
        {{"group", "rename", "Sales/Group 1", "Tools"}, false, true},
        {{"item", "list", "Sales"}, false, false},
        {{"item", "add", "Sales/Group 1", "/usr/bin/env"}, false, true},
        {{"item", "rm", "Sales/Group 1/Item 1"}, false, true},
        {{"recipient", "list", "Sales"}, false, false},
        {{"recipient", "add", "Sales/Group 1", "alice"}, false, true},
        {{"policy", "list", "Sales"}, false, false},
        {{"policy", "add", "Sales", "--key", "HKCU\\Software\\Tav", "--value", "Mode", "x"}, false, true},
        {{"policy", "apply", "Sales", "--dry-run"}, false, false},
        {{"pool", "list"}, false, false},
        {{"pool", "add", "/usr/bin/env"}, true, true},
        {{"export", "Sales"}, false, false},
        {{"archive", "save", "Sales", root_.File("out.arc")}, false, false},
        {{"deliver", "Sales", "--xdg", "--dry-run"}, false, false},
        {{"launch", "Sales/Group 1/Item 1"}, false, false},
        {{"tables"}, false, false},
        {{"schema"}, false, false},
        {{"dump", "Desktops"}, false, false},
        {{"init"}, true, true},
    };
  }

  // Runs `command` with --store `store`: its output and errors, its exit code in *code.
  static Lines Run(const StoreCommand& command, const std::string& store, int* code) {
    Lines args = command.args;
    args.insert(args.begin() + 1, {"--store", store});
    return test::RunTavctl(args, code, true);
  }
};

TEST_F(ConsoleFailuresTest, AMissingStoreIsAFailureAndIsMadeOnlyByTheCommandsThatMakeOne) {
  for (const StoreCommand& command : Commands()) {
    SCOPED_TRACE(::testing::PrintToString(command.args));
    const std::string store = root_.File("missing.tav");
    std::filesystem::remove(store);
    int code = -1;
    const Lines lines = Run(command, store, &code);
    if (command.creates) {
      EXPECT_EQ(code, 0);
      EXPECT_TRUE(std::filesystem::exists(store));
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(std::filesystem::exists(store));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(store), std::string::npos) << lines[0];
  }
}

TEST_F(ConsoleFailuresTest, ADamagedStoreFailsCleanlyAndStaysAsItWas) {
  const std::string whole = root_.File("whole.tav");
  MakeStore(whole, 200);
  const std::string bytes = test::TempDir::ReadFile(whole);
  ASSERT_GT(bytes.size(), 8192u);
  const std::pair<std::string, std::string> damaged[] = {
      {"garbage", std::string(4096, '\x5a')},
      {"text", "Name=Sales\nItems=1\n"},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"header only", bytes.substr(0, 100)},
  };
  for (const auto& [what, content] : damaged) {
    for (const StoreCommand& command : Commands()) {
      SCOPED_TRACE(what + ": " + ::testing::PrintToString(command.args));
      const std::string store = root_.WriteFile("damaged.tav", content);
      int code = -1;
      const Lines lines = Run(command, store, &code);
      EXPECT_EQ(code, 1) << ::testing::PrintToString(lines);  // never 0, never a crash (128 + signal)
      EXPECT_FALSE(lines.empty());
      EXPECT_EQ(test::TempDir::ReadFile(store), content);
    }
  }
}

TEST_F(ConsoleFailuresTest, AStoreOnAReadOnlyMediumIsReadAndNeverChanged) {
  test::TmpfsMount disk(root_.File("disk"), 8 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string store = disk.File("DESKTOPS.TAV");
  MakeStore(store);
  ASSERT_TRUE(disk.SetReadOnly(true));
  const std::string before = test::TempDir::ReadFile(store);
  for (const StoreCommand& command : Commands()) {
    SCOPED_TRACE(::testing::PrintToString(command.args));
    int code = -1;
    const Lines lines = Run(command, store, &code);
    EXPECT_EQ(code, command.writes ? 1 : 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(test::TempDir::ReadFile(store), before);
  }
  ASSERT_TRUE(disk.SetReadOnly(false));
}

// Runs tavctl with `args` on a pseudo-terminal (its output and errors both): what it wrote.
std::string RunOnTerminal(const Lines& args) {
  std::vector<char*> argv;
  const std::string program = test::TestProgramPath("../tools/tavctl/tavctl");
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  std::string output;
  if (child < 0) return output;
  char buffer[4096];
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) output.append(buffer, got);
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  return output;
}

TEST_F(ConsoleFailuresTest, ALongExportShowsItsProgressOnATerminalOnly) {
  const std::string store = root_.File("DESKTOPS.TAV");  // the default store
  MakeStore(store, 1500);
  const std::string shown = RunOnTerminal({"export", "Sales", root_.File("report.txt")});
  EXPECT_NE(shown.find("exporting Sales: "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" of 1500 items"), std::string::npos) << shown;

  int code = -1;
  const Lines piped = test::RunTavctl({"export", "Sales", root_.File("report.txt")}, &code, true);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(piped.empty()) << piped[0];
}

}  // namespace
