// Delivery to the program menu: a registry key per group with its default value, the groups that
// are not delivered, smart links registered below their group's key with their flags and their
// targets in ordinal order, and smart-link files that the desktop accepts and that launch the same
// program again.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "components/smart_link.h"
#include "support/echo_record.h"
#include "support/registry_values.h"
#include "support/temp_dir.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/target_obj.h"

namespace {

using Args = std::vector<std::string>;

constexpr const char kPrograms[] = "SOFTWARE\\Corvane\\PLX\\4.0\\Desktop Configuration\\Programs";

// Builds an item with one new target per pair, named by its command line and given its ordinal,
// added in the order listed so tests can check that delivery reorders by ordinal. The caller owns
// the returned item: it goes to a group through AddNode or into a unique_ptr. Each target is
// handed to the item through AddTarget.
CItemObj* MakeItem(const char* name, const std::vector<std::pair<std::string, WORD>>& targets) {
  auto* item = new CItemObj(name, nullptr);
  for (const auto& [command_line, ordinal] : targets) {
    auto* target = new CTargetObj;
    target->SetName(command_line.c_str());
    target->SetOrdinal(ordinal);
    item->AddTarget(target);
  }
  return item;
}

// Reads a REG_DWORD below HKEY_CURRENT_USER and builds it from its four bytes, last byte first, so
// bytes 0D 00 00 00 give 13. A missing value, another type or another size returns 0xDEADBEEF, so
// a check that expects 0 cannot pass on a value that was never written.
DWORD RegistryDWord(const std::string& key, const char* name) {
  test::RegistryValue value = test::GetRegistryValue(HKEY_CURRENT_USER, key, name);
  if (value.type != REG_DWORD || value.bytes.size() != 4) return 0xDEADBEEF;
  DWORD number = 0;
  for (int n = 3; n >= 0; --n) number = (number << 8) | static_cast<unsigned char>(value.bytes[n]);
  return number;
}

// The targets of the link registered at `key`: command line and ordinal, in the link's order.
std::vector<std::pair<std::string, DWORD>> RegisteredTargets(const std::string& key) {
  std::vector<std::pair<std::string, DWORD>> targets;
  const DWORD count = RegistryDWord(key, "TargetCount");
  // The bound of 100 keeps a bad count, such as 0xDEADBEEF for a missing TargetCount, from looping
  // for a very long time.
  for (DWORD n = 0; n < count && n < 100; ++n) {
    // Each target is stored as "Target-N" with its ordinal in "Target-N-Ordinal", N counting from
    // 0.
    const std::string name = "Target-" + std::to_string(n);
    targets.emplace_back(test::GetRegistryString(HKEY_CURRENT_USER, key, name.c_str()),
                         RegistryDWord(key, (name + "-Ordinal").c_str()));
  }
  return targets;
}

// A group that reports itself invisible, so the tests can check that such a group gets no key and
// that its own PopulateStartMenu returns 0.
class HiddenGroup : public CGroupObj {
 public:
  explicit HiddenGroup(const char* name) : CGroupObj(name, nullptr) {}
  BOOL IsVisible() const override { return FALSE; }
};

class StartMenuTest : public test::PlatformTest {
 protected:
  // The smart-link class and COM are set up before any delivery. D: is mapped to the temporary "d"
  // folder, and the echo program is copied there so that D:\BIN\ECHO_ARGS.EXE names a real
  // program.
  void SetUp() override {
    ASSERT_EQ(components::RegisterSmartLinkClass(), S_OK);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    std::filesystem::create_directories(root_.File("d/BIN"));
    std::filesystem::create_directories(root_.File("d/WORK"));
    WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
    std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("d/BIN/ECHO_ARGS.EXE"));
  }
  // Balances the CoInitialize in SetUp.
  void TearDown() override { CoUninitialize(); }
};

TEST_F(StartMenuTest, AConfigurationBecomesGroupKeysWithTheirItemsLinkedBelowThem) {
  CConfigurationObj config;
  auto* accessories = new CGroupObj("Accessories", nullptr);
  accessories->m_Description = "Tools";
  config.AddNode(accessories);
  // The targets are listed with ordinals 5, 0, 2 so that the registered order 0, 2, 5 checked
  // below shows the sort.
  CItemObj* editor = MakeItem("Editor", {{"D:\\E5.EXE", 5}, {"D:\\E0.EXE", 0}, {"D:\\E2.EXE", 2}});
  editor->SetId(41);
  editor->m_Meter = 1;
  editor->m_LoadLeveling = 1;
  editor->m_Arguments = "-n";
  editor->m_Description = "Edits";
  accessories->AddNode(editor);
  auto* games = new CGroupObj("Games", nullptr);
  accessories->AddNode(games);
  games->AddNode(MakeItem("Solitaire", {{"D:\\SOL.EXE", 0}}));
  // An item without targets: its key is checked below to be absent.
  games->AddNode(MakeItem("No targets", {}));
  CGroupObj* skipped_group = nullptr;
  // Both groups are in the list of names that are not delivered; skipped_group ends on the last
  // one, "PERSONAL", for the direct call further down.
  for (const char* skipped : {"desktop", "PERSONAL"}) {
    auto* group = skipped_group = new CGroupObj(skipped, nullptr);
    group->AddNode(MakeItem((std::string("In ") + skipped).c_str(), {{"D:\\X.EXE", 0}}));
    config.AddNode(group);
  }
  // An item at the top of the configuration gets its key directly below the root.
  config.AddNode(MakeItem("Top", {{"D:\\TOP.EXE", 0}}));
  config.AddNode(new HiddenGroup("Hidden"));

  // A null root delivers below kPrograms.
  EXPECT_EQ(config.PopulateStartMenu(nullptr), 1);

  const std::string programs = kPrograms;
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_CURRENT_USER, programs));
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, programs + "\\Accessories", nullptr), "537133056,Tools");
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, programs + "\\Accessories\\Games", nullptr), "537133056,");
  const std::string editor_key = programs + "\\Accessories\\Editor";
  // Solitaire, with none of these fields set, has Flags 0, as checked below.
  EXPECT_EQ(RegistryDWord(editor_key, "Flags"), 13u);  // stored, metered, load-levelled
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, editor_key, "Description"), "Edits");
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, editor_key, "Arguments"), "-n");
  EXPECT_EQ(RegisteredTargets(editor_key),
            (std::vector<std::pair<std::string, DWORD>>{{"D:\\E0.EXE", 0}, {"D:\\E2.EXE", 2}, {"D:\\E5.EXE", 5}}));
  EXPECT_EQ(RegistryDWord(programs + "\\Accessories\\Games\\Solitaire", "Flags"), 0u);
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, programs + "\\Accessories\\Games\\No targets"));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_CURRENT_USER, programs + "\\Top"));
  // The items inside the skipped groups are absent as well, so skipping a group skips everything
  // below it.
  for (const char* absent : {"desktop", "PERSONAL", "In desktop", "In PERSONAL", "Hidden"}) {
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, programs + "\\" + absent)) << absent;
  }

  // The group and item results, and another root given by the caller.
  EXPECT_EQ(skipped_group->PopulateStartMenu(""), 1);
  // A hidden group returns 0, while the skipped group above returns 1.
  EXPECT_EQ(HiddenGroup("Hidden").PopulateStartMenu(""), 0);
  // A root given by the caller takes the place of kPrograms.
  EXPECT_EQ(config.PopulateStartMenu("Software\\Elsewhere"), 1);
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, "Software\\Elsewhere\\Accessories", nullptr), "537133056,Tools");
  // An item without targets reports 0.
  EXPECT_EQ(CItemObj("Empty", nullptr).PopulateStartMenu("Software\\Elsewhere"), 0);
  // With 0 as its second argument, the three-argument form returns 0 even for an item with
  // targets.
  EXPECT_EQ(editor->PopulateStartMenu(nullptr, 0, 0), 0);
}

// Delivers an item whose targets share an ordinal and ends the process: 0 when every target was
// handed over once, in ordinal order.
[[noreturn]] void DeliverTwinsAndExit() {
  ::alarm(60);
  // B and C share ordinal 1 and are listed before A. The expected order keeps B ahead of C, so
  // equal ordinals stay in the order they were added.
  std::unique_ptr<CItemObj> item(MakeItem("Twins", {{"D:\\B.EXE", 1}, {"D:\\C.EXE", 1}, {"D:\\A.EXE", 0}}));
  item->PopulateStartMenu("Software\\Twins");
  const std::vector<std::pair<std::string, DWORD>> expected = {{"D:\\A.EXE", 0}, {"D:\\B.EXE", 1}, {"D:\\C.EXE", 1}};
  // The item's key is the root plus the item name. The exit code carries the result to EXPECT_EXIT
  // in the parent process.
  std::_Exit(RegisteredTargets("Software\\Twins\\Twins") == expected ? 0 : 1);
}

TEST_F(StartMenuTest, TargetsSharingAnOrdinalAreAllHandedOverAndTheWalkEnds) {
  // The walk runs in a child process that a timer ends, so a walk that never ends fails the test.
  EXPECT_EXIT(DeliverTwinsAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartMenuTest, LinkFilesAreWrittenOnlyOnRequestAndOnlyInsideTheFolder) {
  std::unique_ptr<CItemObj> item(MakeItem("Editor", {{"D:\\BIN\\ECHO_ARGS.EXE", 0}}));
  // With (1, 0) a .qpl file is written into D:\MENU, which maps to the temporary "d/MENU" folder.
  EXPECT_EQ(item->PopulateStartMenu("D:\\MENU", 1, 0), 1);
  EXPECT_TRUE(std::filesystem::exists(root_.File("d/MENU/Editor.qpl")));
  // Writing a file does not also create a registry key named after the folder path.
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, "D:\\MENU\\Editor"));
  // With (1, 1) a .qsl file is written next to the .qpl file.
  EXPECT_EQ(item->PopulateStartMenu("D:\\MENU", 1, 1), 1);
  EXPECT_TRUE(std::filesystem::exists(root_.File("d/MENU/Editor.qsl")));

  // The one-argument form registers and never writes a file.
  EXPECT_EQ(item->PopulateStartMenu("Software\\Menu"), 1);
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Menu\\Editor"));
  // The folder still holds only the two files, so the one-argument call added none.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.File("d/MENU")), {}), 2);

  // A dot in the name stays in the file's name; a name that leads out of the folder writes nothing.
  item->SetName("Editor 1.5");
  item->PopulateStartMenu("D:\\MENU", 1, 0);
  EXPECT_TRUE(std::filesystem::exists(root_.File("d/MENU/Editor 1.5.qpl")));
  // Each of these names still returns 1, yet the counts below show that no file was written for
  // any of them.
  for (const char* name : {"..\\Escaped", "../Escaped", "..", ""}) {
    item->SetName(name);
    EXPECT_EQ(item->PopulateStartMenu("D:\\MENU", 1, 0), 1) << name;
  }
  // The three files are Editor.qpl, Editor.qsl and Editor 1.5.qpl.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.File("d/MENU")), {}), 3);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.File("d")), {}), 3);  // BIN, WORK, MENU
}

// Runs the command through the shell with stdout and stderr sent to output_file, reads that file
// back, and returns the exit code, or -1 when the command did not exit normally. The paths are
// wrapped in single quotes, so they must not contain one.
int RunTool(const std::string& command, const std::string& output_file, std::string* output) {
  const int status = std::system((command + " >'" + output_file + "' 2>&1").c_str());
  *output = test::TempDir::ReadFile(output_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StartMenuTest, ADeliveredFolderIsValidAndItsLinksLaunchTheSameProgram) {
  if (::access("/usr/bin/desktop-file-validate", X_OK) != 0) {
    GTEST_SKIP() << "desktop-file-validate is missing (Debian: desktop-file-utils)";
  }
  CConfigurationObj config;
  auto* group = new CGroupObj("Office", nullptr);
  config.AddNode(group);
  // The first target in ordinal order does not exist, so the launch below has to go on to the
  // second one.
  CItemObj* editor = MakeItem("Editor", {{"D:\\BIN\\MISSING.EXE", 0}, {"D:\\BIN\\ECHO_ARGS.EXE", 1}});
  // An argument with a quoted space and one with a percent sign, which must come through the link
  // file and the launch as separate, unchanged arguments.
  editor->m_Arguments = "-a \"b c\" 50%";
  editor->m_StartupFolder = "D:\\WORK";
  group->AddNode(editor);
  group->AddNode(MakeItem("Viewer", {{"D:\\BIN\\ECHO_ARGS.EXE", 0}}));
  bench::ForEachItem(&config, [](CItemObj* item) { item->PopulateStartMenu("D:\\MENU", 1, 1); });

  for (const char* name : {"Editor", "Viewer"}) {
    // The link file is checked under a .desktop name, the extension the validator expects.
    const std::string entry = root_.File(std::string("tav-") + name + ".desktop");
    std::filesystem::copy_file(root_.File(std::string("d/MENU/") + name + ".qsl"), entry);
    std::string output;
    EXPECT_EQ(RunTool("desktop-file-validate '" + entry + "'", root_.File("validate.txt"), &output), 0) << output;
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
  }

  // Reads the written .qsl file back into a new item, which is then launched.
  CItemObj read_back(CPathSpec("D:\\MENU\\Editor.qsl"));
  EXPECT_EQ(read_back.GetName(), "Editor");
  EXPECT_EQ(read_back.m_Arguments, editor->m_Arguments);
  // The echo record file is set up before OnOpen, so the record of the launched program can be
  // waited for.
  test::EchoFile echo(root_.File("echo"));
  EXPECT_EQ(read_back.OnOpen(nullptr), 1);
  test::EchoRecord record;
  ASSERT_TRUE(echo.Wait(&record));
  // The program is seen at its host path, the copy under "d/BIN".
  EXPECT_EQ(record.argv, (Args{root_.File("d/BIN/ECHO_ARGS.EXE"), "-a", "b c", "50%"}));
  EXPECT_EQ(record.cwd, std::filesystem::canonical(root_.File("d/WORK")).string());
  // The item records 2 as the target it last ran, after the missing first target.
  EXPECT_EQ(read_back.m_LastRunTarget, 2u);
}

}  // namespace
