// Applications of the pool: copies, icons, uniqueness by name, their AppPool, Links and Targets
// rows, archive and report forms.
#include <gtest/gtest.h>

#include <string>

#include "support/model_store.h"
#include "tavobj/application_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/icon.h"
#include "tavobj/target_obj.h"

namespace {

CTargetObj* AddTargetNamed(CApplicationObj* application, const std::string& command_line) {
  auto* target = new CTargetObj;
  target->SetName(command_line.c_str());
  application->AddTarget(target);
  return target;
}

void Fill(CApplicationObj* application) {
  application->SetName("Editor");
  application->m_Description = "edits";
  application->m_ShowMode = 3;
  application->m_PromptForArgs = 1;
  application->m_Arguments = "/new";
  application->m_StartupFolder = "C:\\work";
  application->m_IconPath = "C:\\icons\\edit.ico";
  application->m_IconIndex = 2;
  application->m_HotKey = 0x0645;
  application->m_HelpText = "help";
  application->m_NetworkMask = 6;
  application->m_Meter = 1;
  application->m_MeterID = "EDIT-1";
  application->m_LoadLeveling = 1;
}

void ExpectSameSettings(const CApplicationObj& a, const CApplicationObj& b) {
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.m_Description, b.m_Description);
  EXPECT_EQ(a.m_ShowMode, b.m_ShowMode);
  EXPECT_EQ(a.m_PromptForArgs, b.m_PromptForArgs);
  EXPECT_EQ(a.m_Arguments, b.m_Arguments);
  EXPECT_EQ(a.m_StartupFolder, b.m_StartupFolder);
  EXPECT_EQ(a.m_IconPath, b.m_IconPath);
  EXPECT_EQ(a.m_IconIndex, b.m_IconIndex);
  EXPECT_EQ(a.m_HotKey, b.m_HotKey);
  EXPECT_EQ(a.m_HelpText, b.m_HelpText);
  EXPECT_EQ(a.m_NetworkMask, b.m_NetworkMask);
  EXPECT_EQ(a.m_Meter, b.m_Meter);
  EXPECT_EQ(a.m_MeterID, b.m_MeterID);
  EXPECT_EQ(a.m_LoadLeveling, b.m_LoadLeveling);
}

TEST(ApplicationObjTest, CopyInvalidateAndIcons) {
  CApplicationObj fresh;
  EXPECT_EQ(fresh.GetId(), kUnassignedId);
  EXPECT_EQ(fresh.m_ShowMode, 1u);
  EXPECT_EQ(fresh.GetDb(), nullptr);
  EXPECT_EQ(fresh.OnProperties(nullptr, 0, 0), 2);

  CApplicationObj original;
  Fill(&original);
  original.SetId(12);
  original.SetDb(reinterpret_cast<CZelDatabase*>(&fresh));  // any address: never followed here
  AddTargetNamed(&original, test::DataFile("exe/app32.exe"));
  AddTargetNamed(&original, test::DataFile("exe/app64.exe"));
  CApplicationObj copy(original);
  ExpectSameSettings(copy, original);
  EXPECT_EQ(copy.GetId(), 12u);
  EXPECT_EQ(copy.GetDb(), nullptr);
  ASSERT_EQ(copy.GetTargets()->GetCount(), 2);
  auto* second = static_cast<CTargetObj*>(copy.GetTargets()->GetTail());
  EXPECT_EQ(second->GetOrdinal(), 1);
  EXPECT_EQ(second->GetParent(), &copy);

  // With no icon path, the first target that has an icon gives it, and its path.
  copy.m_IconPath.Empty();
  HICON large = copy.GetIcon(0);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(copy.m_IconPath, test::DataFile("exe/app32.exe").c_str());
  EXPECT_EQ(copy.m_IconIndex, 2);  // left as it was
  EXPECT_EQ(copy.GetIcon(0), large);

  copy.Invalidate();
  EXPECT_EQ(copy.GetId(), kUnassignedId);
  EXPECT_EQ(copy.GetOrdinal(), kUnassignedOrdinal);
  EXPECT_TRUE(copy.GetName().IsEmpty());
  EXPECT_TRUE(copy.m_IconPath.IsEmpty());
  EXPECT_TRUE(copy.GetTargets()->IsEmpty());
  EXPECT_EQ(copy.GetIcon(0), nullptr);
}

TEST(ApplicationObjTest, ArchiveRoundTripWithTheHashOfANewName) {
  CApplicationObj original;
  Fill(&original);
  original.SetId(4);
  original.m_Hash = CStringExt("Old name").Hash();
  original.m_Targets = 9;  // the count last stored, archived as it is
  AddTargetNamed(&original, "C:\\bin\\edit.exe")->SetId(70);
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive.WriteObject(&original);
  }
  file.SeekToBegin();
  CArchive archive(&file, CArchive::load);
  CObject* object = archive.ReadObject(RUNTIME_CLASS(CApplicationObj));
  ASSERT_NE(object, nullptr);
  auto* loaded = static_cast<CApplicationObj*>(object);
  ExpectSameSettings(*loaded, original);
  EXPECT_EQ(loaded->GetId(), 4u);
  EXPECT_EQ(loaded->m_Hash, CStringExt("Editor").Hash());
  EXPECT_EQ(loaded->m_Targets, 9);
  ASSERT_EQ(loaded->GetTargets()->GetCount(), 1);
  auto* target = static_cast<CTargetObj*>(loaded->GetTargets()->GetHead());
  EXPECT_EQ(target->GetId(), 70u);
  EXPECT_EQ(target->GetParent(), loaded);
  delete loaded;
}

TEST(ApplicationObjTest, ExportWritesTheApplicationBlockWithoutTargets) {
  CApplicationObj application;
  Fill(&application);
  application.SetOrdinal(1);
  AddTargetNamed(&application, "C:\\bin\\edit.exe");
  CMemFile file;
  application.Export(file, 2);
  EXPECT_EQ(test::ReportText(file),
            "  Begin Application: Editor\r\n"
            "    Name: Editor\r\n"
            "    Ordinal: 1\r\n"
            "    Icon Path: C:\\icons\\edit.ico\r\n"
            "    Icon Index: 2\r\n"
            "    Parameters: /new\r\n"
            "    Start In: C:\\work\r\n"
            "    Show Mode: 3\r\n"
            "    Network Mask: 6\r\n"
            "    Hot Key: 1605\r\n"
            "    Prompt For Parameters: True\r\n"
            "    Metering: True\r\n"
            "    Metering ID: EDIT-1\r\n"
            "  End Application\r\n");
}

class ApplicationObjStoreTest : public test::ModelStoreTest {
 protected:
  std::vector<test::Row> LinksOf(DWORD owner) { return RowsWithKey("Links", 19, "OwnerId", owner); }
  std::vector<test::Row> TargetRow(DWORD id) { return RowsWithKey("Targets", 21, "TargetId", id); }
};

TEST_P(ApplicationObjStoreTest, AppendAndRestoreKeepSettingsAndTargets) {
  CApplicationObj application;
  Fill(&application);
  AddTargetNamed(&application, "C:\\bin\\a.exe");
  AddTargetNamed(&application, "C:\\bin\\b.exe");
  application.Append(&database_);
  ASSERT_TRUE(application.IsValid());
  std::vector<test::Row> pool = AllRows("AppPool");
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0]["Targets"], "2");
  EXPECT_EQ(pool[0]["Hash"], std::to_string(CStringExt("Editor").Hash()));
  EXPECT_EQ(LinksOf(application.GetId()).size(), 2u);

  CApplicationObj loaded;
  loaded.Restore(&database_, application.GetId());
  ASSERT_TRUE(loaded.IsValid());
  ExpectSameSettings(loaded, application);
  EXPECT_EQ(loaded.GetDb(), &database_);
  ASSERT_EQ(loaded.GetTargets()->GetCount(), 2);
  auto* second = static_cast<CTargetObj*>(loaded.GetTargets()->GetTail());
  EXPECT_EQ(second->GetName(), "C:\\bin\\b.exe");
  EXPECT_EQ(second->GetOrdinal(), 1);
  EXPECT_EQ(second->GetParent(), &loaded);

  CApplicationObj missing;
  missing.Restore(&database_, 77);
  EXPECT_FALSE(missing.IsValid());
}

TEST_P(ApplicationObjStoreTest, CheckUniqueIgnoresCaseAndAdoptsTheMatch) {
  CApplicationObj probe;
  EXPECT_EQ(probe.CheckUnique(&database_, "Editor", 1), 1);  // an empty pool
  CApplicationObj stored;
  Fill(&stored);
  stored.Append(&database_);
  // Another application whose name has the same hash is passed over.
  AddRow("AppPool", {{"AppId", "50"}, {"Name", "Other"}, {"Hash", std::to_string(CStringExt("Editor").Hash())}});
  EXPECT_EQ(probe.CheckUnique(&database_, "EDITOR", 0), 0);
  EXPECT_FALSE(probe.IsValid());
  EXPECT_EQ(probe.CheckUnique(&database_, "Other editor", 1), 1);
  EXPECT_EQ(probe.CheckUnique(&database_, "editor", 1), 0);
  EXPECT_EQ(probe.GetId(), stored.GetId());
  EXPECT_EQ(probe.m_MeterID, "EDIT-1");
}

TEST_P(ApplicationObjStoreTest, SaveDropsARemovedTargetAndRewritesTheOthersInPlace) {
  CApplicationObj application;
  Fill(&application);
  for (const char* name : {"C:\\bin\\a.exe", "C:\\bin\\b.exe", "C:\\bin\\c.exe"}) AddTargetNamed(&application, name);
  application.Append(&database_);
  CObList* targets = application.GetTargets();
  auto* dropped = static_cast<CTargetObj*>(targets->GetAt(targets->FindIndex(1)));
  const DWORD dropped_id = dropped->GetId();
  targets->RemoveAt(targets->FindIndex(1));
  delete dropped;
  static_cast<CTargetObj*>(targets->GetHead())->m_Version = "2.0";
  AddTargetNamed(&application, "C:\\bin\\d.exe");
  application.m_Description = "saved";
  application.Save(&database_);

  std::vector<test::Row> links = LinksOf(application.GetId());
  ASSERT_EQ(links.size(), 3u);
  for (const test::Row& link : links) EXPECT_NE(link.at("TargetId"), std::to_string(dropped_id));
  EXPECT_TRUE(TargetRow(dropped_id).empty());
  EXPECT_EQ(AllRows("Targets").size(), 3u);
  EXPECT_EQ(TargetRow(static_cast<CTargetObj*>(targets->GetHead())->GetId())[0]["Version"], "2.0");
  std::vector<test::Row> pool = AllRows("AppPool");
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0]["Description"], "saved");
  EXPECT_EQ(pool[0]["Targets"], "3");

  CApplicationObj never_stored;
  never_stored.SetName("New");
  never_stored.Save(&database_);  // appended
  EXPECT_TRUE(never_stored.IsValid());
  EXPECT_EQ(AllRows("AppPool").size(), 2u);
}

TEST_P(ApplicationObjStoreTest, RemoveTakesTheTargetsAndTheItemsMadeFromIt) {
  CApplicationObj application, other;
  Fill(&application);
  other.SetName("Other");
  AddTargetNamed(&application, "C:\\bin\\a.exe");
  AddTargetNamed(&application, "C:\\bin\\b.exe");
  AddTargetNamed(&other, "C:\\bin\\o.exe");
  application.Append(&database_);
  other.Append(&database_);
  CItemObj item(application, 1);
  item.Append(&database_);
  CItemObj others_item(other, 1);
  others_item.Append(&database_);
  ASSERT_EQ(AllRows("Links").size(), 6u);

  application.Remove(&database_);
  EXPECT_EQ(AllRows("AppPool").size(), 1u);
  EXPECT_EQ(AllRows("Targets").size(), 1u);
  EXPECT_EQ(AllRows("Items").size(), 1u);
  EXPECT_EQ(AllRows("Nodes").size(), 1u);
  std::vector<test::Row> links = AllRows("Links");
  ASSERT_EQ(links.size(), 2u);  // the other application's and its item's
  const std::string kept = std::to_string(static_cast<CTargetObj*>(other.GetTargets()->GetHead())->GetId());
  for (const test::Row& link : links) EXPECT_EQ(link.at("TargetId"), kept);
}

INSTANTIATE_TEST_SUITE_P(Backends, ApplicationObjStoreTest, test::AllBackends(), test::BackendName);

}  // namespace
