// Items: how they are made (from applications, program and document paths, shortcuts), their
// icons, archive and report forms, and the Nodes, Items and Links rows they keep.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "components/shell_link.h"
#include "components/smart_link.h"
#include "platform/code_page.h"
#include "support/model_store.h"
#include "support/registry_values.h"
#include "tavobj/application_obj.h"
#include "tavobj/group_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/smart_link.h"
#include "tavobj/target_obj.h"

namespace {

// Hands the new target to `owner` and returns the raw pointer, so a caller can still change the
// target after it is listed. The Export test does this to set `m_Platform`. The id defaults to
// `kUnassignedId`, which the store tests use for a target that has no pool row.
CTargetObj* AddTargetNamed(CBrowsableObj* owner, const std::string& command_line, DWORD id = kUnassignedId) {
  auto* target = new CTargetObj;
  target->SetName(command_line.c_str());
  target->SetId(id);
  owner->AddTarget(target);
  return target;
}

// Walks the item's target list from head to tail and returns each target's name, which holds its
// command line. Comparisons against these vectors therefore check both the names and their order.
std::vector<std::string> CommandLines(CItemObj& item) {
  std::vector<std::string> lines;
  for (POSITION position = item.GetTargets()->GetHeadPosition(); position;) {
    lines.push_back(static_cast<CTargetObj*>(item.GetTargets()->GetNext(position))->GetName().str());
  }
  return lines;
}

// A shortcut with a description and nothing else: no target of any kind.
std::string ShortcutWithoutTarget() {
  // The 20 bytes of `header_start` are copied over the start of 76 zero bytes. This leaves
  // `bytes[20]` as the first byte the copy does not touch.
  std::string bytes(76, '\0');
  const unsigned char header_start[] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0, 0, 0,
                                        0xC0, 0,    0, 0, 0,    0,    0,    0x46};
  std::memcpy(bytes.data(), header_start, sizeof header_start);
  bytes[20] = 0x04;  // a name (description) follows
  const std::string name = "No target";
  // `name.size()` is 9, so the bytes added are 9 and 0, then the nine characters, then four zero
  // bytes: 76 + 2 + 9 + 4 = 91 bytes in all.
  bytes += static_cast<char>(name.size());
  bytes += '\0';
  bytes += name;
  bytes += std::string(4, '\0');
  return bytes;
}

// Covers three constructors: default and named items start with type 1 and no targets, and an item
// made from an application takes its fields. The copy constructor keeps the type, the last run
// target and the targets.
TEST(ItemObjTest, DefaultsCopiesAndItemsFromApplications) {
  CItemObj fresh;
  EXPECT_EQ(fresh.m_Type, 1);
  EXPECT_EQ(fresh.m_AppId, kUnassignedId);
  EXPECT_EQ(fresh.m_LastRunTarget, 0u);
  EXPECT_TRUE(fresh.GetTargets()->IsEmpty());
  CItemObj named("Editor", nullptr);
  EXPECT_EQ(named.m_Type, 1);
  EXPECT_EQ(named.GetName(), "Editor");

  CApplicationObj application;
  application.SetId(17);
  application.SetName("Editor");
  application.m_ShowMode = 3;
  application.m_NetworkMask = 5;
  application.m_IconPath = "C:\\e.ico";
  application.m_IconIndex = 1;
  application.m_HotKey = 0x0645;
  application.m_HelpText = "help";
  application.m_Description = "edits";
  application.m_Arguments = "/new";
  application.m_PromptForArgs = 1;
  application.m_StartupFolder = "C:\\work";
  application.m_Meter = 1;
  application.m_LoadLeveling = 1;
  AddTargetNamed(&application, "C:\\bin\\a.exe", 3);
  AddTargetNamed(&application, "C:\\bin\\b.exe", 4);
  // With a second argument of 0, the item takes the application's fields but none of its targets.
  // With 1, as on the next line, it takes the targets in order.
  CItemObj without_targets(application, 0);
  EXPECT_TRUE(without_targets.GetTargets()->IsEmpty());
  CItemObj item(application, 1);
  EXPECT_EQ(item.m_AppId, 17u);
  EXPECT_EQ(item.GetName(), "Editor");
  EXPECT_EQ(item.m_ShowMode, 3u);
  EXPECT_EQ(item.m_NetworkMask, 5);
  EXPECT_EQ(item.m_IconPath, "C:\\e.ico");
  EXPECT_EQ(item.m_IconIndex, 1);
  EXPECT_EQ(item.m_HotKey, 0x0645u);
  EXPECT_EQ(item.m_HelpText, "help");
  EXPECT_EQ(item.m_Description, "edits");
  EXPECT_EQ(item.m_Arguments, "/new");
  EXPECT_EQ(item.m_PromptForArgs, 1);
  EXPECT_EQ(item.m_StartupFolder, "C:\\work");
  EXPECT_EQ(item.m_Meter, 1);
  EXPECT_EQ(item.m_LoadLeveling, 1);
  EXPECT_EQ(CommandLines(item), (std::vector<std::string>{"C:\\bin\\a.exe", "C:\\bin\\b.exe"}));
  // The tail's id of 4 shows that the targets keep the pool ids of the application's targets and
  // are not renumbered.
  EXPECT_EQ(static_cast<CTargetObj*>(item.GetTargets()->GetTail())->GetId(), 4u);

  item.m_LastRunTarget = 2;
  item.m_Type = 7;
  CItemObj copy(item);
  EXPECT_EQ(copy.m_LastRunTarget, 2u);
  EXPECT_EQ(copy.m_Type, 7);  // the copy takes the source's type
  EXPECT_EQ(copy.m_AppId, 17u);
  EXPECT_EQ(CommandLines(copy), CommandLines(item));
  // The copy's targets have the copy as their parent, not the source item.
  EXPECT_EQ(static_cast<CTargetObj*>(copy.GetTargets()->GetHead())->GetParent(), &copy);
}

// The first target names a file that does not exist, so its icon is skipped and the second
// target's is used. `GetIcon(1)` gives a 16-pixel-wide icon. The item then records that target's
// path and index 0 as its icon location.
TEST(ItemObjTest, IconComesFromTheFirstTargetThatHasOne) {
  CItemObj item("item", nullptr);
  AddTargetNamed(&item, test::DataFile("exe/no-such.exe"));
  AddTargetNamed(&item, test::DataFile("exe/app32.exe"));
  HICON small = item.GetIcon(1);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->width, 16);
  EXPECT_EQ(item.m_IconPath, test::DataFile("exe/app32.exe").c_str());
  EXPECT_EQ(item.m_IconIndex, 0);

  // Here the set icon path and index 3 lead nowhere and the only target does not exist. `GetIcon`
  // returns null and also clears the stale path and resets the index to 0, not just failing.
  CItemObj without("item", nullptr);
  without.m_IconPath = test::DataFile("exe/no-such.ico").c_str();
  without.m_IconIndex = 3;
  AddTargetNamed(&without, test::DataFile("exe/no-such.exe"));
  EXPECT_EQ(without.GetIcon(0), nullptr);
  EXPECT_TRUE(without.m_IconPath.IsEmpty());
  EXPECT_EQ(without.m_IconIndex, 0);
}

// With an indent of 2, `Export` writes the Begin and End lines at two spaces and the fields at
// four. Target fields follow the item's fields with no block of their own, and recipients get a
// nested block.
TEST(ItemObjTest, ExportWritesTheItemBlock) {
  CItemObj item("Editor", nullptr);
  item.SetOrdinal(0);
  item.m_Arguments = "/new";
  item.m_Meter = 1;
  item.m_StartupFolder = "C:\\work";
  // The report prints this target's platform 8 as WIN95, and the unset machine as UNKNOWN.
  AddTargetNamed(&item, "C:\\bin\\edit.exe")->m_Platform = 8;
  item.AddRecipient(new CNetworkObj("Pat", nullptr));
  CMemFile file;
  item.Export(file, 2);
  const std::string report = test::ReportText(file);
  // Only the text before the recipients block is compared exactly. Flags stored as 0 and 1 appear
  // as False and True, and the unset description, icon path and help text appear as empty values.
  EXPECT_EQ(report.substr(0, report.find("    Begin Recipients")),
            "  Begin Item: Editor\r\n"
            "    Name: Editor\r\n"
            "    Ordinal: 0\r\n"
            "    Object Type: Item\r\n"
            "    Description: \r\n"
            "    Show Mode: 1\r\n"
            "    Network Mask: 0\r\n"
            "    Icon Path: \r\n"
            "    Icon Index: 0\r\n"
            "    Hot Key: 0\r\n"
            "    Help Text: \r\n"
            "    Image Index: 0\r\n"
            "    Parameters: /new\r\n"
            "    Prompt For Parameters: False\r\n"
            "    Metering: True\r\n"
            "    Start In: C:\\work\r\n"
            "    Load Leveling: False\r\n"
            "    Path: C:\\bin\\edit.exe\r\n"
            "    Ordinal: 0\r\n"
            "    Platform: WIN95\r\n"
            "    Machine: UNKNOWN\r\n");
  // The recipient block starts at the item's field indent of four, and its own fields sit two
  // spaces deeper.
  EXPECT_NE(report.find("    Begin Recipients\r\n      Name: Pat\r\n"), std::string::npos);
  const std::string end = "    End Recipients\r\n  End Item\r\n";
  // The recipients block is the last thing written before the item's End line.
  EXPECT_EQ(report.substr(report.size() - end.size()), end);
}

// The last run target survives the archive round trip, while the database Restore test finds it
// reset to 0 because the store never keeps it.
TEST(ItemObjTest, ArchiveRoundTripKeepsTheLastRunTarget) {
  CItemObj original("Editor", nullptr);
  original.SetId(6);
  original.m_AppId = 2;
  original.m_Arguments = "/a";
  original.m_PromptForArgs = 1;
  original.m_Meter = 1;
  original.m_StartupFolder = "C:\\work";
  original.m_LoadLeveling = 1;
  original.m_LastRunTarget = 3;
  original.m_HelpText = "help";
  AddTargetNamed(&original, "C:\\bin\\a.exe", 11);
  AddTargetNamed(&original, "C:\\bin\\b.exe", 12);
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive.WriteObject(&original);
  }
  file.SeekToBegin();
  CArchive archive(&file, CArchive::load);
  // Reading with the `CNodeObj` base class still gives back a `CItemObj`, because the archive
  // records the object's own class. The caller owns the result and deletes it at the end.
  CObject* object = archive.ReadObject(RUNTIME_CLASS(CNodeObj));
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->IsKindOf(RUNTIME_CLASS(CItemObj)));
  auto* loaded = static_cast<CItemObj*>(object);
  EXPECT_EQ(loaded->GetId(), 6u);
  EXPECT_EQ(loaded->m_Type, 1);
  EXPECT_EQ(loaded->m_AppId, 2u);
  EXPECT_EQ(loaded->m_Arguments, "/a");
  EXPECT_EQ(loaded->m_PromptForArgs, 1);
  EXPECT_EQ(loaded->m_Meter, 1);
  EXPECT_EQ(loaded->m_StartupFolder, "C:\\work");
  EXPECT_EQ(loaded->m_LoadLeveling, 1);
  EXPECT_EQ(loaded->m_LastRunTarget, 3u);
  EXPECT_EQ(loaded->m_HelpText, "help");
  EXPECT_EQ(CommandLines(*loaded), CommandLines(original));
  delete loaded;
}

// Items made from files. The shortcut reader is registered in this process.
class ItemFromFileTest : public test::PlatformTest {
 protected:
  // Both component classes must be registered before anything in the process can read a shortcut
  // or smart link. They must also be registered before `WriteSmartLink` can create one with
  // `CoCreateInstance`.
  void SetUp() override {
    ASSERT_EQ(components::RegisterShellLinkClass(), S_OK);
    ASSERT_EQ(components::RegisterSmartLinkClass(), S_OK);
  }

  // Writes a smart link through the component: flags 5, three targets with ordinals 0, 2 and 5.
  std::string WriteSmartLink(const char* name) {
    // Every setter is called on the same instance before saving, so the file holds all these
    // fields together. The flags value of 5 is what the reading tests check against metering,
    // prompting and load leveling.
    ISmartLink* link = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_SmartLink, nullptr, CLSCTX_INPROC_SERVER, IID_ISmartLink,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    link->SetName("Link name");
    link->SetDescription("Edits text");
    link->SetHelpText("Press F1");
    link->SetWorkingDirectory("C:\\work");
    link->SetArguments("/new");
    link->SetFlags(5);
    link->SetHotKey(0x0645);
    link->SetShowCmd(3);
    link->SetIconLocation("C:\\icons\\edit.ico", 2);
    const std::pair<const char*, DWORD> targets[] = {{"C:\\bin\\a.exe", 0}, {"C:\\bin\\b.exe", 2}, {"/usr/bin/env", 5}};
    // Targets are added by position, and each position then gets its ordinal from the pair: 0 gets
    // 0, 1 gets 2 and 2 gets 5. This checks that ordinals need not be consecutive.
    for (DWORD i = 0; i < 3; ++i) {
      link->AddTarget(targets[i].first);
      link->SetTargetOrdinal(i, targets[i].second);
    }
    IPersistFile* file = nullptr;
    // Saving goes through the link's `IPersistFile` interface, which takes a wide path, so the
    // narrow path is converted first. Both interfaces are released after the save.
    link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    const std::string path = root_.File(name);
    EXPECT_EQ(file->Save(platform::AnsiToWide(path).c_str(), TRUE), S_OK);
    file->Release();
    link->Release();
    return path;
  }
};

// A program path alone yields the name, description, version, icon and a single target. Arguments
// stay empty, since a program is its own command line.
TEST_F(ItemFromFileTest, ProgramTakesItsInternalNameDescriptionAndIcon) {
  CItemObj item(CPathSpec(test::DataFile("exe/app32.exe").c_str()));
  EXPECT_EQ(item.GetName(), "Invview");  // InternalName INVVIEW, as a sentence
  EXPECT_EQ(item.m_Description, "Inventory Suite");
  EXPECT_EQ(CommandLines(item), (std::vector<std::string>{test::DataFile("exe/app32.exe")}));
  auto* target = static_cast<CTargetObj*>(item.GetTargets()->GetHead());
  EXPECT_EQ(target->m_Version, "1.2");
  EXPECT_EQ(target->GetOrdinal(), 0);
  EXPECT_NE(item.GetIcon(0), nullptr);
  EXPECT_EQ(item.m_IconPath, test::DataFile("exe/app32.exe").c_str());
  EXPECT_TRUE(item.m_Arguments.IsEmpty());

  // A program of this host has no extension and no version information: its file name names it.
  CItemObj native(CPathSpec("/usr/bin/env"));
  // "/usr/bin/env" has no version resource, so the name comes from the file name "env", with its
  // first letter upper-cased.
  EXPECT_EQ(native.GetName(), "Env");
  EXPECT_EQ(CommandLines(native), (std::vector<std::string>{"/usr/bin/env"}));
  EXPECT_TRUE(native.m_Arguments.IsEmpty());
  EXPECT_EQ(static_cast<CTargetObj*>(native.GetTargets()->GetHead())->m_Platform, 0x0080u);

  // A program that is not there still gives a target, named after its file.
  CItemObj missing(CPathSpec("C:\\nowhere\\TOOL.EXE"));
  // "TOOL.EXE" becomes "Tool": the extension is dropped and the rest is put in sentence case. No
  // file is read, so the description stays empty.
  EXPECT_EQ(missing.GetName(), "Tool");
  EXPECT_EQ(CommandLines(missing), (std::vector<std::string>{"C:\\nowhere\\TOOL.EXE"}));
  EXPECT_TRUE(missing.m_Description.IsEmpty());
}

// A drive D is mapped onto a folder under the test root, and a viewer program is placed on it. The
// `.inv` type is registered to open with that viewer, passing the document as `%1`.
TEST_F(ItemFromFileTest, DocumentOpensThroughTheProgramOfItsType) {
  WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
  std::filesystem::create_directories(root_.File("d/BIN"));
  std::filesystem::copy_file(test::DataFile("exe/app32.exe"), root_.File("d/BIN/VIEWER.EXE"));
  root_.WriteFile("d/DOCS/Stock List.inv", "a document");
  test::RegisterAssociation(".inv", "Inventory.List", "open", R"("D:\BIN\VIEWER.EXE" "%1")");

  CItemObj item(CPathSpec("D:\\DOCS\\Stock List.inv"));
  EXPECT_EQ(item.GetName(), "Stock List");
  // The document's path ends up in the arguments, where the association's `%1` would put it. The
  // command line itself is the viewer.
  EXPECT_EQ(item.m_Arguments, "D:\\DOCS\\Stock List.inv");
  ASSERT_EQ(item.GetTargets()->GetCount(), 1);
  // Only the program's file name is compared, and without regard to case, because the test does
  // not fix the form of the viewer's full path.
  EXPECT_EQ(CPathSpec(CommandLines(item)[0].c_str()).GetFileExe().CompareNoCase("VIEWER.EXE"), 0);
  // The viewer is a copy of app32.exe, so the description comes from the program's version
  // information, not from the document.
  EXPECT_EQ(item.m_Description, "Inventory Suite");

  // A program of this host is a program whatever its name says.
  std::filesystem::copy_file("/usr/bin/env", root_.File("d/BIN/report.inv"));
  // "report.inv" is a copy of /usr/bin/env, so it is taken as a program even though `.inv` is
  // associated with the viewer.
  CItemObj native(CPathSpec("D:\\BIN\\report.inv"));
  EXPECT_EQ(CommandLines(native), (std::vector<std::string>{"D:\\BIN\\report.inv"}));
  EXPECT_TRUE(native.m_Arguments.IsEmpty());

  // Without an association the document is its own target.
  CItemObj unknown(CPathSpec("D:\\DOCS\\notes.xyz"));
  EXPECT_EQ(unknown.GetName(), "Notes");
  EXPECT_EQ(CommandLines(unknown), (std::vector<std::string>{"D:\\DOCS\\notes.xyz"}));
  EXPECT_TRUE(unknown.m_Arguments.IsEmpty());
}

// A shortcut fills the item's target, description, arguments, hot key, icon location, show mode
// and startup folder. A program information file fills the target, arguments and startup folder.
TEST_F(ItemFromFileTest, ShortcutsAndProgramInformationFiles) {
  CItemObj item(CPathSpec(test::DataFile("lnk/local.lnk").c_str()));
  EXPECT_EQ(item.GetName(), "local");
  EXPECT_EQ(CommandLines(item), (std::vector<std::string>{"C:\\Tools\\viewer.exe"}));
  EXPECT_EQ(item.m_Description, "Inventory viewer \xE2\x80\x93 caf\xC3\xA9");
  EXPECT_EQ(item.m_Arguments, "/open inventory.tav");
  EXPECT_EQ(item.m_HotKey, 0x0654u);
  EXPECT_EQ(item.m_IconPath, "C:\\Tools\\viewer.exe");
  EXPECT_EQ(item.m_IconIndex, 2);
  EXPECT_EQ(item.m_ShowMode, 3u);
  EXPECT_EQ(item.m_StartupFolder, "C:\\Tools");

  // FromShortcut adds to the targets the item has; the UNC form of a network target comes first.
  item.FromShortcut(CPathSpec(test::DataFile("lnk/network.lnk").c_str()));
  EXPECT_EQ(item.GetName(), "network");
  EXPECT_EQ(CommandLines(item),
            (std::vector<std::string>{"C:\\Tools\\viewer.exe", "\\\\SERVER\\APPS\\calc\\calc.exe"}));

  CItemObj pif(CPathSpec(test::DataFile("lnk/payroll.pif").c_str()));
  EXPECT_EQ(pif.GetName(), "payroll");
  EXPECT_EQ(CommandLines(pif), (std::vector<std::string>{"C:\\PAYROLL\\PAY.EXE"}));
  EXPECT_EQ(pif.m_Arguments, "/month");
  EXPECT_EQ(pif.m_StartupFolder, "C:\\PAYROLL");
}

// `FromSmartLink` replaces both the name and the existing target. The name comes from the file
// name "Editor.qpl", not from the "Link name" stored inside the file.
TEST_F(ItemFromFileTest, SmartLinkWrittenByTheComponentGivesEveryField) {
  const std::string path = WriteSmartLink("Editor.qpl");
  CItemObj item("old name", nullptr);
  AddTargetNamed(&item, "C:\\old\\target.exe");
  item.FromSmartLink(CPathSpec(path.c_str()));
  EXPECT_EQ(item.GetName(), "Editor");  // the file's name
  EXPECT_EQ(item.m_Description, "Edits text");
  EXPECT_EQ(item.m_HelpText, "Press F1");
  EXPECT_EQ(item.m_StartupFolder, "C:\\work");
  EXPECT_EQ(item.m_Arguments, "/new");
  // Flags of 5 turn on metering and load leveling and leave prompting off.
  EXPECT_EQ(item.m_Meter, 1);  // flags 5
  EXPECT_EQ(item.m_PromptForArgs, 0);
  EXPECT_EQ(item.m_LoadLeveling, 1);
  EXPECT_EQ(item.m_HotKey, 0x0645u);
  EXPECT_EQ(item.m_ShowMode, 3u);
  EXPECT_EQ(item.m_IconPath, "C:\\icons\\edit.ico");
  EXPECT_EQ(item.m_IconIndex, 2);
  // The item's targets are replaced by the link's, with their ordinals.
  EXPECT_EQ(CommandLines(item), (std::vector<std::string>{"C:\\bin\\a.exe", "C:\\bin\\b.exe", "/usr/bin/env"}));
  std::vector<WORD> ordinals;
  for (POSITION position = item.GetTargets()->GetHeadPosition(); position;) {
    ordinals.push_back(static_cast<CTargetObj*>(item.GetTargets()->GetNext(position))->GetOrdinal());
  }
  EXPECT_EQ(ordinals, (std::vector<WORD>{0, 2, 5}));

  // A path to a smart link makes the same item.
  CItemObj from_path(CPathSpec(path.c_str()));
  EXPECT_EQ(CommandLines(from_path), CommandLines(item));
  EXPECT_EQ(from_path.m_Meter, 1);
}

TEST_F(ItemFromFileTest, SmartLinkThatCannotBeReadLeavesTheNameAndNoTargets) {
  std::string text = test::TempDir::ReadFile(WriteSmartLink("Good.qsl"));
  // The replacement is exactly 13 characters, the length of "X-Tav-Flags=5", so only the flag
  // value becomes unreadable and the rest of the file is unchanged.
  text.replace(text.find("X-Tav-Flags=5"), 13, "X-Tav-Flags=x");
  const std::string damaged = root_.WriteFile("Damaged.qsl", text);
  // A damaged file and a missing one must both reset the item: it takes its name from the file
  // name, drops its old target and returns to the defaults, with show mode 1 and metering 0.
  // Streaming the path into each check names the failing case.
  for (const std::string& path : {damaged, root_.File("Missing.qsl")}) {
    CItemObj item("old", nullptr);
    AddTargetNamed(&item, "C:\\old\\target.exe");
    item.FromSmartLink(CPathSpec(path.c_str()));
    EXPECT_EQ(item.GetName(), CPathSpec(path.c_str()).GetFileName()) << path;
    EXPECT_TRUE(item.GetTargets()->IsEmpty()) << path;
    EXPECT_TRUE(item.m_Description.IsEmpty()) << path;
    EXPECT_EQ(item.m_ShowMode, 1u) << path;
    EXPECT_EQ(item.m_Meter, 0) << path;
  }
}

TEST_F(ItemFromFileTest, ShortcutThatCannotBeReadLeavesTheNameAndNothingElse) {
  const std::string damaged = root_.WriteFile("Damaged.lnk", "L\0\0\0 not a shortcut at all");
  // Keeps only the first 90 bytes of a valid shortcut, so reading stops partway through the file.
  const std::string truncated = root_.WriteFile("Cut.lnk", test::TempDir::ReadFile(test::DataFile("lnk/local.lnk")).substr(0, 90));
  const std::string no_target = root_.WriteFile("Empty.lnk", ShortcutWithoutTarget());
  // `no_target` is left out of this loop because its description can still be read. It is checked
  // on its own below.
  for (const std::string& path : {damaged, truncated, root_.File("Missing.lnk")}) {
    CItemObj item(CPathSpec(path.c_str()));
    EXPECT_EQ(item.GetName(), CPathSpec(path.c_str()).GetFileName()) << path;
    EXPECT_TRUE(item.GetTargets()->IsEmpty()) << path;
    EXPECT_TRUE(item.m_Description.IsEmpty()) << path;
    EXPECT_EQ(item.m_ShowMode, 1u) << path;
  }
  // A shortcut that names no target gives no target, but its other fields.
  CItemObj item(CPathSpec(no_target.c_str()));
  EXPECT_TRUE(item.GetTargets()->IsEmpty());
  EXPECT_EQ(item.m_Description, "No target");
}

class ItemObjStoreTest : public test::ModelStoreTest {
 protected:
  // The Links rows of `owner` of one type (0 an item's, 1 an application's).
  std::vector<test::Row> LinksOf(DWORD owner, int type = 0) {
    std::vector<test::Row> rows;
    for (const test::Row& row : RowsWithKey("Links", 19, "OwnerId", owner)) {
      if (row.at("Type") == std::to_string(type)) rows.push_back(row);
    }
    return rows;
  }
  std::vector<test::Row> ItemsRow(DWORD id) { return RowsWithKey("Items", 14, "Id", id); }
  std::vector<test::Row> NodesRow(DWORD id) { return RowsWithKey("Nodes", 11, "Id", id); }

  // An application with one target per command line, stored in the pool.
  CApplicationObj* StoredApplication(const std::vector<std::string>& command_lines) {
    // The name uses the number of applications already stored, giving "App 0", "App 1" and so on,
    // so each name is distinct. The application is appended to the database before the item tests
    // build items from it. That is how its targets get pool ids.
    auto* application = new CApplicationObj;
    application->SetName(("App " + std::to_string(applications_.GetCount())).c_str());
    for (const std::string& line : command_lines) AddTargetNamed(application, line);
    application->Append(&database_);
    applications_.AddTail(application);
    return application;
  }
  // Stored applications live in `applications_` for the whole test, so items built from them can
  // be saved and removed against their pool rows. The list is emptied when the fixture is
  // destroyed.
  ~ItemObjStoreTest() override { CBrowsableObj::EmptyList(&applications_); }

  CObList applications_;
};

// The configuration maps the share `\\SERVER\HOME` to a folder and connects drive H to it. A
// startup folder on H: is therefore stored, and read back, in UNC form.
TEST_P(ItemObjStoreTest, AppendAndRestoreKeepTheItemAndItsTargets) {
  WritePlatformConfig("[Shares]\n\\\\SERVER\\HOME=" + root_.File("home") + "\n[Connections]\nH=\\\\SERVER\\HOME\n");
  CApplicationObj* application = StoredApplication({"C:\\bin\\a.exe", "C:\\bin\\b.exe"});
  CItemObj item(*application, 1);
  item.m_StartupFolder = "H:\\work";
  item.m_Arguments = "/x";
  item.m_PromptForArgs = 1;
  item.m_Meter = 1;
  item.m_LoadLeveling = 1;
  item.m_LastRunTarget = 2;
  item.Append(&database_);
  ASSERT_TRUE(item.IsValid());
  ASSERT_EQ(ItemsRow(item.GetId()).size(), 1u);
  test::Row row = ItemsRow(item.GetId())[0];
  EXPECT_EQ(row["AppId"], std::to_string(application->GetId()));
  EXPECT_EQ(row["StartupFolder"], "\\\\SERVER\\HOME\\work");
  // The prompt flag of 1 is stored as the text "Yes".
  EXPECT_EQ(row["PromptForArgs"], "Yes");
  // The `Nodes` row carries the item's type, 1. The `Items` row carries the item's own fields, and
  // one `Links` row of type 0 is written per target.
  EXPECT_EQ(NodesRow(item.GetId())[0]["Type"], "1");
  std::vector<test::Row> links = LinksOf(item.GetId());
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]["Type"], "0");

  CItemObj loaded;
  loaded.Restore(&database_, item.GetId());
  ASSERT_TRUE(loaded.IsValid());
  EXPECT_EQ(loaded.GetName(), application->GetName());
  EXPECT_EQ(loaded.m_AppId, application->GetId());
  EXPECT_EQ(loaded.m_Arguments, "/x");
  EXPECT_EQ(loaded.m_PromptForArgs, 1);
  EXPECT_EQ(loaded.m_Meter, 1);
  EXPECT_EQ(loaded.m_LoadLeveling, 1);
  EXPECT_EQ(loaded.m_StartupFolder, "\\\\SERVER\\HOME\\work");
  EXPECT_EQ(loaded.m_LastRunTarget, 0u);  // never stored
  // Two targets: the command lines stay as stored.
  EXPECT_EQ(CommandLines(loaded), (std::vector<std::string>{"C:\\bin\\a.exe", "C:\\bin\\b.exe"}));
  EXPECT_EQ(static_cast<CTargetObj*>(loaded.GetTargets()->GetTail())->GetParent(), &loaded);

  // No row has id 999, so Restore leaves the object invalid and does not claim that id.
  CItemObj missing;
  missing.Restore(&database_, 999);
  EXPECT_FALSE(missing.IsValid());
}

// Registration points TOOL.EXE at the test program. On restore, an item whose only target is
// missing gets that target's command line replaced with the registered path. An item with two
// targets keeps both as stored.
TEST_P(ItemObjStoreTest, RestoreAdjustsTheCommandLineOfAnOnlyTarget) {
  // C:\old\tool.exe is not on this machine; the machine registers where tool.exe is.
  const std::string program = test::DataFile("exe/app32.exe");
  test::SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TOOL.EXE",
                          nullptr, program);
  CApplicationObj* one = StoredApplication({"C:\\old\\tool.exe"});
  CApplicationObj* two = StoredApplication({"C:\\old\\tool.exe", "C:\\older\\tool.exe"});
  CItemObj single(*one, 1), pair(*two, 1);
  single.Append(&database_);
  pair.Append(&database_);

  CItemObj loaded_single, loaded_pair;
  loaded_single.Restore(&database_, single.GetId());
  loaded_pair.Restore(&database_, pair.GetId());
  EXPECT_EQ(CommandLines(loaded_single), (std::vector<std::string>{program}));
  EXPECT_EQ(CommandLines(loaded_pair), (std::vector<std::string>{"C:\\old\\tool.exe", "C:\\older\\tool.exe"}));
}

// Three items share the same application, and two of them have icons on the missing tool path. The
// registration then changes between the two restores, and each pass must see its own value, not
// one kept from the previous restore.
TEST_P(ItemObjStoreTest, AGroupRestoreLooksEachPathUpOnceAndTheNextRestoreAgain) {
  // C:\old\tool.exe is not on this machine; its registration says where it is, and changes
  // between two restores. C:\old\other.exe is neither there nor registered.
  const std::string kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TOOL.EXE";
  CApplicationObj* tool = StoredApplication({"C:\\old\\tool.exe"});
  CGroupObj group("Tools", nullptr);
  for (const char* icon : {"C:\\old\\tool.exe", "C:\\old\\tool.exe", "C:\\old\\other.exe"}) {
    auto* item = new CItemObj(*tool, 1);
    item->m_IconPath = icon;
    group.AddNode(item);
  }
  group.Append(&database_);

  for (const char* program : {"exe/app32.exe", "exe/app64.exe"}) {
    SCOPED_TRACE(program);
    test::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, nullptr, test::DataFile(program));
    CGroupObj loaded;
    loaded.Restore(&database_, group.GetId());
    std::vector<std::string> icons, command_lines;
    for (POSITION at = loaded.GetNodes()->GetHeadPosition(); at;) {
      auto* item = static_cast<CItemObj*>(loaded.GetNodes()->GetNext(at));
      icons.push_back(item->m_IconPath.c_str());
      for (const std::string& line : CommandLines(*item)) command_lines.push_back(line);
    }
    const std::string found = test::DataFile(program);
    // Icon paths on the missing tool are rewritten to the registered program. "C:\old\other.exe"
    // is neither present nor registered, so it is left as it is.
    EXPECT_EQ(icons, (std::vector<std::string>{found, found, "C:\\old\\other.exe"}));
    EXPECT_EQ(command_lines, (std::vector<std::string>{found, found, found}));
  }
}

// `Save` decides per table whether to add or update. It recreates whichever of the `Nodes` and
// `Items` rows is missing, updates the one that is there, and leaves the `Links` rows unchanged.
TEST_P(ItemObjStoreTest, SaveWithoutAnItemsRowIsAppendAndNeverDoublesARow) {
  CApplicationObj* application = StoredApplication({"C:\\bin\\a.exe", "C:\\bin\\b.exe"});
  CItemObj item(*application, 1);
  item.Save(&database_);  // no row at all: exactly Append
  ASSERT_TRUE(item.IsValid());
  EXPECT_EQ(NodesRow(item.GetId()).size(), 1u);
  EXPECT_EQ(ItemsRow(item.GetId()).size(), 1u);
  EXPECT_EQ(LinksOf(item.GetId()).size(), 2u);

  // The Items row is lost (a damaged store): Save adds it back, keeps the one Nodes row and the
  // Links rows as they are.
  ASSERT_TRUE(DeleteRow("Items", 14, "Id", item.GetId()));
  item.m_Arguments = "/after";
  item.m_Description = "saved";
  item.Save(&database_);
  EXPECT_EQ(NodesRow(item.GetId()).size(), 1u);
  EXPECT_EQ(NodesRow(item.GetId())[0]["Description"], "saved");
  ASSERT_EQ(ItemsRow(item.GetId()).size(), 1u);
  EXPECT_EQ(ItemsRow(item.GetId())[0]["Arguments"], "/after");
  EXPECT_EQ(LinksOf(item.GetId()).size(), 2u);

  // And the reverse: the Nodes row is lost.
  ASSERT_TRUE(DeleteRow("Nodes", 11, "Id", item.GetId()));
  item.Save(&database_);
  EXPECT_EQ(NodesRow(item.GetId()).size(), 1u);
  EXPECT_EQ(ItemsRow(item.GetId()).size(), 1u);
  EXPECT_EQ(LinksOf(item.GetId()).size(), 2u);
  // Only one `Nodes` row exists in the whole table, so `Save` updated this item's row and did not
  // add a second one.
  EXPECT_EQ(AllRows("Nodes").size(), 1u);
}

// Two items link to the same three pooled targets. When one item drops its middle target and
// saves, only that item's link to the target goes.
TEST_P(ItemObjStoreTest, SaveAfterRemovingOneOfThreeTargetsDeletesExactlyItsLink) {
  CApplicationObj* application = StoredApplication({"C:\\bin\\a.exe", "C:\\bin\\b.exe", "C:\\bin\\c.exe"});
  CItemObj item(*application, 1), other(*application, 1);
  item.Append(&database_);
  other.Append(&database_);
  CObList* targets = item.GetTargets();
  // `FindIndex(1)` is the second of the three targets. It is taken out of the list before it is
  // deleted, so the item holds no dangling pointer when it saves.
  auto* removed = static_cast<CTargetObj*>(targets->GetAt(targets->FindIndex(1)));
  const std::string removed_id = std::to_string(removed->GetId());
  targets->RemoveAt(targets->FindIndex(1));
  delete removed;
  item.Save(&database_);

  std::vector<test::Row> links = LinksOf(item.GetId());
  ASSERT_EQ(links.size(), 2u);
  for (const test::Row& link : links) EXPECT_NE(link.at("TargetId"), removed_id);
  EXPECT_EQ(LinksOf(other.GetId()).size(), 3u);
  EXPECT_EQ(AllRows("Targets").size(), 3u);  // the pool's rows are not the item's to change
  // The total is 3 `Links` rows for the application, 2 left for the item and 3 for the other item,
  // which makes 8.
  EXPECT_EQ(AllRows("Links").size(), 3u + 2u + 3u);

  // A target added to the item gets its link; one without an Id has nothing to link to.
  AddTargetNamed(&item, "C:\\bin\\a.exe", static_cast<CTargetObj*>(application->GetTargets()->GetHead())->GetId());
  AddTargetNamed(&item, "C:\\not\\pooled.exe");
  item.Save(&database_);
  EXPECT_EQ(LinksOf(item.GetId()).size(), 3u);
}

// `Remove` deletes the item's `Nodes`, `Items` and type-0 `Links` rows and the `Rights` row of its
// recipient. The pooled target and the application's type-1 link stay.
TEST_P(ItemObjStoreTest, RemoveDeletesTheItemsRowsAndLeavesTheTargets) {
  CApplicationObj* application = StoredApplication({"C:\\bin\\a.exe"});
  CItemObj item(*application, 1);
  item.AddRecipient(new CNetworkObj("user", nullptr));
  item.Append(&database_);
  item.Remove(&database_);
  EXPECT_TRUE(NodesRow(item.GetId()).empty());
  EXPECT_TRUE(ItemsRow(item.GetId()).empty());
  EXPECT_TRUE(LinksOf(item.GetId()).empty());
  EXPECT_TRUE(AllRows("Rights").empty());
  EXPECT_EQ(AllRows("Targets").size(), 1u);
  EXPECT_EQ(LinksOf(application->GetId(), 1).size(), 1u);
}

TEST_P(ItemObjStoreTest, ItemAndApplicationOfTheSameIdKeepToTheirOwnLinks) {
  // Item ids come from the Nodes counter and application ids from the AppPool counter, so both
  // can be 1: each walks only the Links rows of its own type.
  CApplicationObj* application = StoredApplication({"C:\\bin\\app-a.exe", "C:\\bin\\app-b.exe"});
  CApplicationObj* source = StoredApplication({"C:\\bin\\item.exe"});
  CItemObj item(*source, 1);
  item.Append(&database_);
  // The test depends on both counters starting at the same value. It stops here if they do not,
  // since the rest checks that equal ids do not mix their links.
  ASSERT_EQ(item.GetId(), application->GetId());
  // There are 2 application links, 1 link for the source application and 1 link for the item,
  // which makes 4.
  EXPECT_EQ(AllRows("Links").size(), 4u);

  CItemObj loaded_item;
  loaded_item.Restore(&database_, item.GetId());
  EXPECT_EQ(CommandLines(loaded_item), (std::vector<std::string>{"C:\\bin\\item.exe"}));
  CApplicationObj loaded_application;
  loaded_application.Restore(&database_, application->GetId());
  EXPECT_EQ(loaded_application.GetTargets()->GetCount(), 2);

  // The item's save keeps the application's rows, and the application's keeps the item's.
  item.Save(&database_);
  application->Save(&database_);
  EXPECT_EQ(LinksOf(item.GetId()).size(), 1u);
  EXPECT_EQ(LinksOf(application->GetId(), 1).size(), 2u);
  EXPECT_EQ(AllRows("Targets").size(), 3u);

  item.Remove(&database_);
  EXPECT_TRUE(LinksOf(item.GetId()).empty());
  EXPECT_EQ(LinksOf(application->GetId(), 1).size(), 2u);

  // After the first item is removed, a second item from the source is appended. Removing the other
  // application must not touch its `Items` row or its type-0 link, even if the ids match again.
  CItemObj second(*source, 1);
  second.Append(&database_);
  application->Remove(&database_);
  EXPECT_EQ(LinksOf(second.GetId()).size(), 1u);
  EXPECT_EQ(ItemsRow(second.GetId()).size(), 1u);
}

// Three extra `Links` rows are added for the item: one points at a target id with no row, one uses
// the all-ones id, and one has type 7. Restore skips each of them and keeps the one real target.
TEST_P(ItemObjStoreTest, DamagedRowsAreDroppedAndTheSoundOnesRestored) {
  CApplicationObj* application = StoredApplication({"C:\\bin\\a.exe"});
  CItemObj item(*application, 1);
  item.Append(&database_);
  const std::string id = std::to_string(item.GetId());
  AddRow("Links", {{"OwnerId", id}, {"TargetId", "4040"}, {"Type", "0"}});        // no such target
  AddRow("Links", {{"OwnerId", id}, {"TargetId", "4294967295"}, {"Type", "0"}});  // names no target
  AddRow("Links", {{"OwnerId", id}, {"TargetId", "1"}, {"Type", "7"}});           // of no known kind
  CItemObj loaded;
  loaded.Restore(&database_, item.GetId());
  ASSERT_TRUE(loaded.IsValid());
  EXPECT_EQ(CommandLines(loaded), (std::vector<std::string>{"C:\\bin\\a.exe"}));

  // An Items row without its Nodes row is no item, whatever rows the shared cursors stand on.
  AddRow("Items", {{"Id", "500"}, {"Arguments", "orphan"}});
  CItemObj orphan;
  orphan.Restore(&database_, 500);
  EXPECT_FALSE(orphan.IsValid());
  EXPECT_TRUE(orphan.m_Arguments.IsEmpty());
  // A Nodes row without its Items row is none either.
  AddRow("Nodes", {{"Id", "501"}, {"Type", "1"}, {"Name", "half"}});
  CItemObj half;
  half.Restore(&database_, 501);
  EXPECT_FALSE(half.IsValid());
}

// Every store test in this suite runs once for each backend in `test::AllBackends()`, and each run
// is named by `test::BackendName`.
INSTANTIATE_TEST_SUITE_P(Backends, ItemObjStoreTest, test::AllBackends(), test::BackendName);

}  // namespace
