// The application pool: command lines split into program and arguments, programs registered once
// whichever form of their path names them, applications that become load-levelled, items made from
// command lines, and the pool's own classification of program files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "components/shell_link.h"
#include "support/model_store.h"
#include "tavobj/app_pool_obj.h"
#include "tavobj/application_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/platform/image_list.h"
#include "tavobj/platform/list_ctrl.h"
#include "tavobj/target_obj.h"

namespace {

// The pool with its protected steps opened to the tests.
class Pool : public CAppPoolObj {
 public:
  using CAppPoolObj::ExtractTgtInfo;
  using CAppPoolObj::SplitCommandLine;
};

TEST(AppPoolObjTest, SplitCommandLine) {
  struct Case {
    const char* text;
    int result;
    const char* program;
    const char* arguments;
  } cases[] = {
      {"D:\\Apps\\Tool.EXE -x", 1, "d:\\apps\\tool.exe", " -x"},
      {"\"D:\\Program Files\\App\\App.exe\" /s", 1, "d:\\program files\\app\\app.exe", " /s"},
      {"\"D:\\Program Files\\App\\App.exe /s", 0, "", ""},
      {"notepad readme.txt", 1, "notepad", " readme.txt"},
      {"Notepad", 1, "Notepad", ""},
      {"C:\\DOS\\EDIT.COM/R File", 1, "c:\\dos\\edit.com", "/r file"},
      {"tool/x", 1, "tool", "/x"},
      // ".exe" is looked for before ".com", and before any blank.
      {"C:\\My Apps\\x.com\\run.exe a", 1, "c:\\my apps\\x.com\\run.exe", " a"},
      {"\"\" -x", 1, "", " -x"},
      // Programs of this host by their absolute path: "/" is part of the path, case is kept.
      {"/usr/bin/env", 1, "/usr/bin/env", ""},
      {"/opt/Tools/Run -i /Data/X", 1, "/opt/Tools/Run", " -i /Data/X"},
      {"\"/opt/My Tools/Run.exe\" /S", 1, "/opt/My Tools/Run.exe", " /S"},
      {"\"/opt/My Tools/Run", 0, "", ""},
  };
  Pool pool;
  for (const Case& c : cases) {
    CPathSpec program("stale");
    CStringExt arguments("stale");
    EXPECT_EQ(pool.SplitCommandLine(c.text, program, arguments), c.result) << c.text;
    EXPECT_EQ(program, c.program) << c.text;
    EXPECT_EQ(arguments, c.arguments) << c.text;
  }
}

TEST(AppPoolObjTest, ExtractTgtInfoClassifiesTheFileItself) {
  test::TempDir folder;
  const std::string pe = test::TempDir::ReadFile(test::DataFile("exe/app32.exe"));
  const DWORD new_header = static_cast<unsigned char>(pe[60]) | (static_cast<unsigned char>(pe[61]) << 8);
  std::string mz_only(64, '\0');
  mz_only[0] = 'M';
  mz_only[1] = 'Z';
  mz_only[60] = 64;  // the new header would start at the end of the file
  std::string unknown = mz_only + "XY";
  struct Case {
    std::string path;
    DWORD platform, machine, byte_count;
  } cases[] = {
      {folder.WriteFile("readme.txt", "text"), 0, 0, 99},
      {folder.WriteFile("run.bat", "@echo off"), 0x0002, 0, 99},
      {test::DataFile("lnk/local.lnk"), 0x8000, 0, 99},
      {test::DataFile("lnk/payroll.pif"), 0x4000, 0, 99},
      {folder.WriteFile("old.exe", mz_only), 0x0001, 0x002, 64},
      {test::DataFile("exe/win16.exe"), 0x0004, 0x002,
       static_cast<DWORD>(std::filesystem::file_size(test::DataFile("exe/win16.exe")))},
      {test::DataFile("exe/app32.exe"), 0x0008, 0x002, 14848},
      {test::DataFile("exe/tool310.exe"), 0x0010, 0x002, 2048},
      // A PE file cut inside its file header: nothing is known of it.
      {folder.WriteFile("cut.exe", pe.substr(0, new_header + 4 + 10)), 0, 0, 0},
      {folder.WriteFile("odd.exe", unknown), 0, 0, 0},
      {folder.File("missing.exe"), 0, 0, 0},
  };
  Pool pool;
  for (const Case& c : cases) {
    CTargetObj target;
    target.m_Platform = target.m_Machine = 77;
    target.m_ByteCount = 99;
    pool.ExtractTgtInfo(&target, c.path.c_str());
    EXPECT_EQ(target.GetName(), c.path.c_str());
    EXPECT_EQ(target.m_Platform, c.platform) << c.path;
    EXPECT_EQ(target.m_Machine, c.machine) << c.path;
    EXPECT_EQ(target.m_ByteCount, c.byte_count) << c.path;
  }
  // A program of this host keeps the codes file inspection gives it.
  CTargetObj native;
  pool.ExtractTgtInfo(&native, "/usr/bin/env");
  EXPECT_EQ(native.m_Platform, 0x0080u);
  EXPECT_NE(native.m_Machine, 0u);
  EXPECT_EQ(native.m_ByteCount, std::filesystem::file_size("/usr/bin/env"));
}

// A pool on the share \\SERVER\APPS, connected as drive X:, holding INVVIEW (app32.exe, whose
// internal name is INVVIEW) in two folders.
class AppPoolObjStoreTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    test::ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    WritePlatformConfig("[Shares]\n\\\\SERVER\\APPS=" + root_.File("apps") +
                        "\n[Connections]\nX=\\\\SERVER\\APPS\n");
    for (const char* folder : {"apps/Tools", "apps/Other"}) {
      std::filesystem::create_directories(root_.File(folder));
      std::filesystem::copy_file(test::DataFile("exe/app32.exe"), root_.File(std::string(folder) + "/App32.exe"));
    }
  }

  // LocateAppTarget with a target pointer: the application, the target and the arguments left.
  struct Located {
    std::unique_ptr<CApplicationObj> application;
    std::unique_ptr<CTargetObj> target;
    std::string rest;
  };
  Located Locate(const char* command_line) {
    CStringExt text(command_line);
    CTargetObj* target = nullptr;
    Located located;
    located.application.reset(pool_.LocateAppTarget(&database_, text, &target, 0));
    located.target.reset(target);
    located.rest = text.str();
    return located;
  }

  Pool pool_;
};

TEST_P(AppPoolObjStoreTest, AProgramRegisteredThroughItsDriveAndItsShareIsOneApplicationAndTarget) {
  EXPECT_EQ(CAppPoolObj::IsEmpty(&database_), 1);
  Located first = Locate("X:\\Tools\\App32.exe -x");
  ASSERT_TRUE(first.application);
  ASSERT_TRUE(first.target);
  EXPECT_EQ(first.rest, " -x");
  EXPECT_EQ(first.application->GetName(), "Invview");
  EXPECT_EQ(first.application->m_Description, "Inventory Suite");
  EXPECT_EQ(first.application->m_LoadLeveling, 0);
  EXPECT_EQ(first.target->m_Version, "INVVIEW");
  EXPECT_EQ(first.target->m_Platform, 0x0008u);
  EXPECT_EQ(first.target->m_ByteCount, 14848u);
  ASSERT_TRUE(first.application->IsValid());
  ASSERT_TRUE(first.target->IsValid());
  EXPECT_EQ(CAppPoolObj::IsEmpty(&database_), 0);

  Located again = Locate("\\\\SERVER\\APPS\\TOOLS\\APP32.EXE /y");
  ASSERT_TRUE(again.application && again.target);
  EXPECT_EQ(again.application->GetId(), first.application->GetId());
  EXPECT_EQ(again.target->GetId(), first.target->GetId());
  EXPECT_EQ(again.rest, " /y");

  // Without a target pointer the program part comes back, and the stored target is the one found.
  CStringExt text("x:\\tools\\app32.exe -z");
  std::unique_ptr<CApplicationObj> third(pool_.LocateAppTarget(&database_, text, nullptr, 0));
  ASSERT_TRUE(third);
  EXPECT_EQ(text, "x:\\tools\\app32.exe");
  EXPECT_EQ(third->GetId(), first.application->GetId());
  EXPECT_EQ(third->GetTargets()->GetCount(), 1);
  EXPECT_EQ(third->m_LoadLeveling, 0);

  EXPECT_EQ(AllRows("AppPool").size(), 1u);
  ASSERT_EQ(AllRows("Targets").size(), 1u);
  EXPECT_EQ(AllRows("Targets")[0]["CommandLine"], "\\\\SERVER\\APPS\\tools\\app32.exe");
  EXPECT_EQ(AllRows("Links").size(), 1u);
}

TEST_P(AppPoolObjStoreTest, ASecondProgramOfTheSameNameMakesTheApplicationLoadLevelled) {
  Located first = Locate("X:\\Tools\\App32.exe");
  Located second = Locate("X:\\Other\\App32.exe");
  ASSERT_TRUE(first.application && second.application && second.target);
  EXPECT_EQ(second.application->GetId(), first.application->GetId());
  EXPECT_NE(second.target->GetId(), first.target->GetId());
  EXPECT_EQ(second.target->GetOrdinal(), 1);
  EXPECT_EQ(second.application->m_LoadLeveling, 1);
  EXPECT_EQ(second.application->GetTargets()->GetCount(), 2);

  std::vector<test::Row> pool = AllRows("AppPool");
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0]["LoadLeveling"], "Yes");
  EXPECT_EQ(pool[0]["Targets"], "2");
  EXPECT_EQ(AllRows("Targets").size(), 2u);
  for (const test::Row& link : AllRows("Links")) EXPECT_EQ(link.at("Type"), "1");
}

TEST_P(AppPoolObjStoreTest, CreateNewItemGivesOneTargetTheArgumentsAndTheApplicationsSettings) {
  Located registered = Locate("X:\\Tools\\App32.exe");
  ASSERT_TRUE(registered.application);
  registered.application->m_Meter = 1;
  registered.application->m_HelpText = "Counts stock";
  registered.application->m_Arguments = "/default";
  registered.application->Save(&database_);
  Locate("X:\\Other\\App32.exe");  // the application now has two targets

  std::unique_ptr<CItemObj> item(pool_.CreateNewItem(&database_, "\"X:\\Tools\\App32.exe\" /s File.txt"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetName(), "Invview");
  EXPECT_EQ(item->m_AppId, registered.application->GetId());
  EXPECT_EQ(item->m_Arguments, " /s file.txt");
  EXPECT_EQ(item->m_Meter, 1);
  EXPECT_EQ(item->m_HelpText, "Counts stock");
  EXPECT_EQ(item->m_LoadLeveling, 1);
  ASSERT_EQ(item->GetTargets()->GetCount(), 1);
  auto* target = static_cast<CTargetObj*>(item->GetTargets()->GetHead());
  EXPECT_EQ(target->GetId(), registered.target->GetId());
  EXPECT_EQ(target->GetName(), "x:\\tools\\app32.exe");
  EXPECT_FALSE(item->IsValid());  // not stored
}

TEST_P(AppPoolObjStoreTest, NothingIsRegisteredForWhatNamesNoProgram) {
  ASSERT_EQ(components::RegisterShellLinkClass(), S_OK);
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  root_.WriteFile("apps/Empty.lnk", "L not a shortcut");
  for (const char* command_line : {"", "\"X:\\Tools\\App32.exe -x", "\"\" -x", "   ", "X:\\Empty.lnk"}) {
    CStringExt text(command_line);
    CTargetObj* target = reinterpret_cast<CTargetObj*>(1);
    EXPECT_EQ(pool_.LocateAppTarget(&database_, text, &target, 0), nullptr) << command_line;
    EXPECT_EQ(target, nullptr) << command_line;
    EXPECT_EQ(pool_.CreateNewItem(&database_, command_line), nullptr) << command_line;
  }
  CStringExt text("X:\\Tools\\App32.exe");
  EXPECT_EQ(pool_.LocateAppTarget(nullptr, text, nullptr, 0), nullptr);
  EXPECT_EQ(pool_.CreateNewItem(nullptr, "X:\\Tools\\App32.exe"), nullptr);
  EXPECT_EQ(CAppPoolObj::IsEmpty(&database_), 1);
  EXPECT_TRUE(AllRows("Targets").empty());
  EXPECT_TRUE(AllRows("Links").empty());
  CoUninitialize();
}

TEST_P(AppPoolObjStoreTest, PopulateListCtrlListsThePoolByName) {
  std::filesystem::copy_file(test::DataFile("exe/tool310.exe"), root_.File("apps/Tools/Aardvark.exe"));
  Located invview = Locate("X:\\Tools\\App32.exe");
  Located aardvark = Locate("X:\\Tools\\Aardvark.exe");
  ASSERT_TRUE(invview.application && aardvark.application);
  ASSERT_EQ(aardvark.application->GetName(), "Aardvark");

  CListCtrl list;
  list.InsertItem(LVIF_TEXT, 0, "stale", 0, 0, 0, 0);
  CImageList images;
  images.Create(32, 32, 0, 1, 1);
  pool_.PopulateListCtrl(&database_, list, images);
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(0, 0), "Aardvark");
  EXPECT_EQ(list.GetItemData(0), static_cast<LPARAM>(aardvark.application->GetId()));
  EXPECT_EQ(list.GetItemText(1, 0), "Invview");
  EXPECT_EQ(list.GetItemData(1), static_cast<LPARAM>(invview.application->GetId()));
  EXPECT_EQ(list.GetItemImage(1), I_IMAGECALLBACK);
  EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &images);
  EXPECT_TRUE(list.IsRedrawOn());
  int cx = 0, cy = 0;
  ASSERT_TRUE(images.GetIconSize(&cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(images.GetImageCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, AppPoolObjStoreTest, test::AllBackends(), test::BackendName);

}  // namespace
