// Delivery to the freedesktop menu: files the desktop's own validators accept, submenus in the
// configuration's order, deliveries that replace exactly their own files, undeliveries that leave
// the folders byte for byte as they were, and no write through a symbolic link.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/smart_link.h"
#include "delivery/xdg_menu.h"
#include "support/echo_record.h"
#include "support/temp_dir.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/target_obj.h"

namespace {

namespace fs = std::filesystem;
using delivery::XdgChange;

// Every entry below `folder`: a file as its bytes, a folder as "<folder>", a link as "-> target".
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const std::string& folder) {
  Tree tree;
  if (!fs::exists(folder)) return tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), folder).string();
    if (it->is_symlink()) tree[relative] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) tree[relative] = "<folder>";
    else tree[relative] = test::TempDir::ReadFile(it->path().string());
  }
  return tree;
}

CItemObj* MakeItem(CGroupObj* group, const char* name, DWORD id, const char* program = "/bin/echo") {
  auto* item = new CItemObj(name, nullptr);
  item->SetId(id);
  if (program) {
    auto* target = new CTargetObj;
    target->SetName(program);
    item->AddTarget(target);
  }
  group->AddNode(item);
  return item;
}

CGroupObj* MakeGroup(CGroupObj* parent, const char* name, DWORD id, const char* description = "") {
  auto* group = new CGroupObj(name, nullptr);
  group->SetId(id);
  group->m_Description = description;
  parent->AddNode(group);
  return group;
}

class HiddenGroup : public CGroupObj {
 public:
  HiddenGroup() : CGroupObj("Hidden", nullptr) {}
  BOOL IsVisible() const override { return FALSE; }
};

int RunTool(const std::string& command, const std::string& output_file, std::string* output) {
  const int status = std::system((command + " >'" + output_file + "' 2>&1").c_str());
  *output = test::TempDir::ReadFile(output_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class XdgMenuTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(components::RegisterSmartLinkClass(), S_OK);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    folders_.data_home = root_.File("home/data");
    folders_.config_home = root_.File("home/config");
    // What the user had before: a menu entry, a folder of links of their own, a merged menu.
    root_.WriteFile("home/data/applications/user.desktop", "[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n");
    root_.WriteFile("home/config/menus/applications-merged/user.menu", "<Menu><Name>Applications</Name></Menu>\n");
    // Office (Editor, Tools (Calc), Viewer), a hidden group, the user's Desktop group, an item
    // without targets and one at the top.
    config_.SetName("Sales");
    CGroupObj* office = MakeGroup(&config_, "Office", 10, "Office programs");
    MakeItem(office, "Editor", 11);
    CGroupObj* tools = MakeGroup(office, "Tools", 12);
    MakeItem(tools, "Calc", 13);
    viewer_ = MakeItem(office, "Viewer", 14);
    auto* hidden = new HiddenGroup;
    config_.AddNode(hidden);
    MakeItem(hidden, "Secret", 15);
    MakeItem(MakeGroup(&config_, "desktop", 16), "Own", 17);
    MakeItem(&config_, "Broken", 18, nullptr);
    MakeItem(&config_, "Top", 19);
  }
  void TearDown() override { CoUninitialize(); }

  std::vector<XdgChange> Deliver(bool dry_run, bool expect_ok = true) {
    std::vector<XdgChange> changes;
    std::string error;
    EXPECT_EQ(delivery::DeliverXdgMenu(&config_, folders_, dry_run, Recorder(&changes), &error), expect_ok) << error;
    return changes;
  }
  std::vector<XdgChange> Undeliver(bool dry_run, bool expect_ok = true) {
    std::vector<XdgChange> changes;
    std::string error;
    EXPECT_EQ(delivery::UndeliverXdgMenu("Sales", dry_run, Recorder(&changes), &error), expect_ok) << error;
    return changes;
  }
  static delivery::XdgObserver Recorder(std::vector<XdgChange>* changes) {
    return [changes](const XdgChange& change) { changes->push_back(change); };
  }
  Tree Folders() {
    Tree data = Snapshot(folders_.data_home), config = Snapshot(folders_.config_home);
    for (const auto& [path, content] : config) data["config:" + path] = content;
    return data;
  }
  // The order of Office's Editor, Tools and Viewer in the delivered menu's layout, as their names
  // separated by spaces; a name missing from the layout is left out.
  std::string OfficeLayout() {
    const std::string text = test::TempDir::ReadFile(Config("menus/applications-merged/tav-Sales.menu"));
    const size_t layout = text.find("<Layout>");
    if (layout == std::string::npos) return "no layout";
    std::map<size_t, std::string> placed;
    for (const auto& [name, line] : {std::pair{"Editor", "<Filename>tav-Sales-Editor-11.desktop</Filename>"},
                                     std::pair{"Tools", "<Menuname>tav-Sales-Tools-12</Menuname>"},
                                     std::pair{"Viewer", "<Filename>tav-Sales-Viewer-14.desktop</Filename>"}}) {
      const size_t at = text.find(line, layout);
      if (at != std::string::npos) placed[at] = name;
    }
    std::string order;
    for (const auto& [at, name] : placed) order += (order.empty() ? "" : " ") + name;
    return order;
  }
  std::string Data(const std::string& relative) { return folders_.data_home + "/" + relative; }
  std::string Config(const std::string& relative) { return folders_.config_home + "/" + relative; }

  delivery::XdgFolders folders_;
  CConfigurationObj config_;
  CItemObj* viewer_ = nullptr;
};

TEST_F(XdgMenuTest, EntriesAndMenuPassTheValidatorsAndKeepTheConfigurationsOrder) {
  Deliver(false);
  const std::vector<std::string> entries = {"applications/tav-Sales/Editor-11.desktop",
                                            "applications/tav-Sales/Calc-13.desktop",
                                            "applications/tav-Sales/Viewer-14.desktop",
                                            "applications/tav-Sales/Top-19.desktop",
                                            "desktop-directories/tav-Sales-Office-10.directory",
                                            "desktop-directories/tav-Sales-Tools-12.directory"};
  if (::access("/usr/bin/desktop-file-validate", X_OK) != 0) GTEST_SKIP() << "desktop-file-utils missing";
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(fs::exists(Data(entry)));
    std::string output;
    EXPECT_EQ(RunTool("desktop-file-validate '" + Data(entry) + "'", root_.File("out.txt"), &output), 0) << output;
  }
  // Nothing of the hidden group, the user's Desktop group or the item without targets.
  EXPECT_EQ(std::distance(fs::directory_iterator(Data("applications/tav-Sales")), {}), 4);
  EXPECT_EQ(std::distance(fs::directory_iterator(Data("desktop-directories")), {}), 2);
  EXPECT_NE(test::TempDir::ReadFile(Data("desktop-directories/tav-Sales-Office-10.directory"))
                .find("Comment=Office programs\n"),
            std::string::npos);

  const std::string menu = Config("menus/applications-merged/tav-Sales.menu");
  std::string output;
  ASSERT_EQ(::access("/usr/bin/xmllint", X_OK), 0) << "libxml2-utils missing";
  EXPECT_EQ(RunTool("xmllint --noout '" + menu + "'", root_.File("out.txt"), &output), 0) << output;
  EXPECT_EQ(OfficeLayout(), "Editor Tools Viewer");
  EXPECT_NE(test::TempDir::ReadFile(menu).find("<Directory>tav-Sales-Office-10.directory</Directory>"),
            std::string::npos);
}

// An administrator reorders a group by its children's ordinals; the restored list keeps the order
// the rows were written in, so the menu follows the ordinals, not the list.
TEST_F(XdgMenuTest, TheMenuFollowsTheOrdinalsNotTheListOrder) {
  CGroupObj* office = static_cast<CGroupObj*>(config_.GetNodes()->GetHead());
  const std::map<std::string, WORD> ordinals = {{"Viewer", 0}, {"Tools", 1}, {"Editor", 2}};
  for (POSITION position = office->GetNodes()->GetHeadPosition(); position;) {
    auto* node = static_cast<CNodeObj*>(office->GetNodes()->GetNext(position));
    node->SetOrdinal(ordinals.at(node->GetName().str()));
  }
  Deliver(false);
  EXPECT_EQ(OfficeLayout(), "Viewer Tools Editor");
}

// GNOME's menu library, run by Debian's own Python, reads the delivery the way a desktop shows it:
// every delivered group a submenu and every item an entry, in the configuration's order, nothing
// dropped (the top level is the desktop's own and sorted by it).
TEST_F(XdgMenuTest, ADesktopMenuReaderSeesTheConfigurationAsItIs) {
  if (std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"GMenu\", \"3.0\")' 2>/dev/null") != 0) {
    GTEST_SKIP() << "GNOME's menu library is missing (Debian: python3-gi, gir1.2-gmenu-3.0)";
  }
  Deliver(false);
  // A main menu of the test's own that merges the user's applications-merged folder, and no
  // system folders.
  const std::string main_menu = root_.WriteFile(
      "home/config/menus/applications.menu",
      "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/><DefaultMergeDirs/></Menu>\n");
  const std::string command = "env XDG_DATA_HOME='" + folders_.data_home + "' XDG_CONFIG_HOME='" +
                              folders_.config_home + "' XDG_DATA_DIRS=/nonexistent XDG_CONFIG_DIRS=/nonexistent " +
                              "/usr/bin/python3 '" + TAVOBJ_TEST_DATA_DIR + "/../support/menu_reader.py' '" + main_menu +
                              "'";
  std::string output;
  ASSERT_EQ(RunTool(command, root_.File("menu.txt"), &output), 0) << output;
  EXPECT_EQ(output,
            "menu Office\n"
            "  entry tav-Sales-Editor-11.desktop Editor\n"
            "  menu Tools\n"
            "    entry tav-Sales-Calc-13.desktop Calc\n"
            "  entry tav-Sales-Viewer-14.desktop Viewer\n"
            "entry tav-Sales-Top-19.desktop Top\n");
}

// The desktop's own launcher starts a delivered entry, headless, with exactly the item's arguments.
TEST_F(XdgMenuTest, TheDesktopsLauncherStartsAnEntryWithTheItemsArguments) {
  if (::access("/usr/bin/gio", X_OK) != 0) GTEST_SKIP() << "gio is missing (Debian: libglib2.0-bin)";
  CItemObj* echo = MakeItem(&config_, "Echo", 30, test::TestProgramPath("echo_args").c_str());
  echo->m_Arguments = "-a \"b c\" 50%";
  Deliver(false);
  test::EchoFile record_file(root_.File("echo"));
  std::string output;
  ASSERT_EQ(RunTool("gio launch '" + Data("applications/tav-Sales/Echo-30.desktop") + "'", root_.File("gio.txt"),
                    &output),
            0)
      << output;
  test::EchoRecord record;
  ASSERT_TRUE(record_file.Wait(&record));
  EXPECT_EQ(record.argv, (std::vector<std::string>{test::TestProgramPath("echo_args"), "-a", "b c", "50%"}));
}

TEST_F(XdgMenuTest, ADeliveryReplacesExactlyItsOwnSetAndUndeliveryLeavesTheFoldersAsTheyWere) {
  const Tree before = Folders();
  Deliver(false);
  const Tree first = Folders();

  // Viewer leaves the configuration: its file goes, and the menu changes; nothing else does.
  static_cast<CGroupObj*>(config_.GetNodes()->GetHead())->GetNodes()->RemoveTail();
  delete viewer_;
  Deliver(false);
  Tree second = Folders();
  Tree expected = first;
  expected.erase("applications/tav-Sales/Viewer-14.desktop");
  const std::string menu = "config:menus/applications-merged/tav-Sales.menu";
  EXPECT_NE(second[menu], first.at(menu));
  expected[menu] = second[menu];
  EXPECT_EQ(second, expected);

  Undeliver(false);
  EXPECT_EQ(Folders(), before);
}

TEST_F(XdgMenuTest, DryRunsChangeNothing) {
  const Tree before = Folders();
  const std::vector<XdgChange> planned = Deliver(true);
  EXPECT_EQ(Folders(), before);
  bool would_write_menu = false;
  for (const XdgChange& change : planned) {
    EXPECT_EQ(change.phase, XdgChange::kPlanned);
    would_write_menu |= delivery::DescribeXdgChange(change) ==
                        "would write " + Config("menus/applications-merged/tav-Sales.menu");
  }
  EXPECT_TRUE(would_write_menu);
  Undeliver(true, false);  // nothing delivered yet

  Deliver(false);
  const Tree delivered = Folders();
  EXPECT_FALSE(Undeliver(true).empty());
  EXPECT_EQ(Folders(), delivered);
}

TEST_F(XdgMenuTest, FilesTheUserOwnsOrChangedAreNeverOverwrittenOrRemoved) {
  // A file of the user's where the delivery would write one, and a delivered file the user edits.
  root_.WriteFile("home/data/desktop-directories/tav-Sales-Tools-12.directory", "the user's\n");
  Deliver(false, false);
  EXPECT_EQ(test::TempDir::ReadFile(Data("desktop-directories/tav-Sales-Tools-12.directory")), "the user's\n");
  root_.WriteFile("home/data/applications/tav-Sales/Calc-13.desktop", "edited\n");
  const std::vector<XdgChange> changes = Undeliver(false);
  EXPECT_EQ(test::TempDir::ReadFile(Data("desktop-directories/tav-Sales-Tools-12.directory")), "the user's\n");
  EXPECT_EQ(test::TempDir::ReadFile(Data("applications/tav-Sales/Calc-13.desktop")), "edited\n");
  EXPECT_FALSE(fs::exists(Data("applications/tav-Sales/Editor-11.desktop")));
}

TEST_F(XdgMenuTest, NoWriteFollowsASymbolicLink) {
  // A folder and a file of the delivery pointed at places outside the menu folders.
  const std::string victim_folder = root_.File("victim"), victim_file = root_.File("victim.conf");
  root_.WriteFile("victim/keep", "keep\n");
  root_.WriteFile("victim.conf", "secret\n");
  fs::create_directories(Data("applications"));
  fs::create_symlink(victim_folder, Data("applications/tav-Sales"));
  fs::create_directories(Data("desktop-directories"));
  fs::create_symlink(victim_file, Data("desktop-directories/tav-Sales-Office-10.directory"));
  fs::create_symlink(victim_folder, Config("menus/applications-merged/tav-Sales.menu"));
  const Tree victims = Snapshot(victim_folder);

  const std::vector<XdgChange> changes = Deliver(false, false);
  EXPECT_EQ(Snapshot(victim_folder), victims);
  EXPECT_EQ(test::TempDir::ReadFile(victim_file), "secret\n");
  int refused = 0;
  for (const XdgChange& change : changes) refused += change.phase == XdgChange::kFailed;
  EXPECT_EQ(refused, 6);  // four entries in the linked folder, the linked directory file, the menu
  EXPECT_TRUE(fs::is_symlink(Data("applications/tav-Sales")));

  // Undelivering removes only what was written (the Tools directory file), never a link's target.
  Undeliver(false);
  EXPECT_FALSE(fs::exists(Data("desktop-directories/tav-Sales-Tools-12.directory")));
  EXPECT_EQ(Snapshot(victim_folder), victims);
  EXPECT_EQ(test::TempDir::ReadFile(victim_file), "secret\n");
}

TEST_F(XdgMenuTest, AManifestNamingOtherFilesIsRefused) {
  Deliver(false);
  const std::string manifest = root_.File("xdg-menu/tav-Sales-user-" + std::to_string(::getuid()) + ".manifest");
  ASSERT_TRUE(fs::exists(manifest));
  const std::string good = test::TempDir::ReadFile(manifest);
  const Tree delivered = Folders();
  for (const std::string& forged :
       {good + "file 00000000 " + folders_.data_home + "\napplications/user.desktop\n",
        good + "file 00000000 " + folders_.data_home + "\napplications/tav-Sales/../../x.desktop\n",
        good + "folder relative/root\napplications\n", good + "file zzzzzzzz " + folders_.data_home + "\n",
        std::string("not a manifest\n")}) {
    root_.WriteFile("xdg-menu/tav-Sales-user-" + std::to_string(::getuid()) + ".manifest", forged);
    Undeliver(false, false);
    EXPECT_EQ(Folders(), delivered);
  }
}

}  // namespace
