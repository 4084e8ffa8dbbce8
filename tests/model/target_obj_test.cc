// Targets: what they learn from the file they name, how they are found again by command line, their
// rows, archive and report forms.
#include <gtest/gtest.h>

#include <string>

#include "support/model_store.h"
#include "tavobj/application_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/target_obj.h"

namespace {

TEST(TargetObjTest, ExtractInfoReadsTheProgramFile) {
  const std::string program = test::DataFile("exe/app32.exe");
  CTargetObj target(program.c_str(), nullptr);
  EXPECT_EQ(target.GetName(), program.c_str());
  EXPECT_EQ(target.m_Platform, 0x0008u);
  EXPECT_EQ(target.m_Machine, 0x0002u);
  EXPECT_EQ(target.m_Version, "1.2");
  EXPECT_EQ(target.m_ByteCount, 14848u);
  EXPECT_EQ(target.m_Hash, 0u);  // computed when stored
  EXPECT_EQ(target.GetOrdinal(), kUnassignedOrdinal);

  CTargetObj copy(target);
  EXPECT_EQ(copy.m_Version, "1.2");
  EXPECT_EQ(copy.m_ByteCount, 14848u);

  // A program of this host: its platform and the machine of its ELF header.
  CTargetObj native("/usr/bin/env", nullptr);
  EXPECT_EQ(native.m_Platform, 0x0080u);
  EXPECT_NE(native.m_Machine, 0u);
  EXPECT_GT(native.m_ByteCount, 0u);

  // A path that names no file changes only the name.
  target.ExtractInfo("C:\\nowhere\\tool.exe");
  EXPECT_EQ(target.GetName(), "C:\\nowhere\\tool.exe");
  EXPECT_EQ(target.m_Platform, 0x0008u);
  EXPECT_EQ(target.m_ByteCount, 14848u);
}

TEST(TargetObjTest, ExportNamesPlatformAndMachineByExactValue) {
  struct Case {
    DWORD platform, machine;
    const char* platform_word;
    const char* machine_word;
  } cases[] = {
      {1, 1, "DOS", "INTEL 8086"},     {2, 2, "BATCH", "X86"},          {4, 16, "WIN16", "MIPS R3000"},
      {8, 32, "WIN95", "MIPS R4000"},  {16, 256, "WINNT", "DEC ALPHA"}, {64, 0, "OS2", "UNKNOWN"},
      {32, 4, "UNKNOWN", "UNKNOWN"},   {0x18, 3, "UNKNOWN", "UNKNOWN"}, {0x80, 0x400, "LINUX", "X86-64"},
      {0x100, 0, "SCRIPT", "UNKNOWN"},
  };
  for (const Case& c : cases) {
    CTargetObj target;
    target.SetName("\\\\SRV\\APPS\\calc.exe");
    target.SetOrdinal(2);
    target.m_Platform = c.platform;
    target.m_Machine = c.machine;
    CMemFile file;
    target.Export(file, 6);
    EXPECT_EQ(test::ReportText(file), std::string("      Path: \\\\SRV\\APPS\\calc.exe\r\n"
                                      "      Ordinal: 2\r\n"
                                      "      Platform: ") +
                              c.platform_word + "\r\n      Machine: " + c.machine_word + "\r\n")
        << c.platform << " " << c.machine;
  }
}

TEST(TargetObjTest, ArchiveRoundTripWithTheHashOfTheCurrentName) {
  CTargetObj original;
  original.SetId(31);
  original.SetOrdinal(5);
  original.SetName("C:\\bin\\new.exe");
  original.m_Hash = 1234;  // of an old name
  original.m_Platform = 16;
  original.m_Machine = 2;
  original.m_Version = "4.0";
  original.m_ByteCount = 99;
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive.WriteObject(&original);
  }
  EXPECT_EQ(original.m_Hash, CStringExt("C:\\bin\\new.exe").Hash());
  file.SeekToBegin();
  CArchive archive(&file, CArchive::load);
  CObject* object = archive.ReadObject(RUNTIME_CLASS(CTargetObj));
  ASSERT_NE(object, nullptr);
  auto* loaded = static_cast<CTargetObj*>(object);
  EXPECT_EQ(loaded->GetId(), 31u);
  EXPECT_EQ(loaded->GetOrdinal(), 5);
  EXPECT_EQ(loaded->GetName(), "C:\\bin\\new.exe");
  EXPECT_EQ(loaded->m_Hash, original.m_Hash);
  EXPECT_EQ(loaded->m_Platform, 16u);
  EXPECT_EQ(loaded->m_Machine, 2u);
  EXPECT_EQ(loaded->m_Version, "4.0");
  EXPECT_EQ(loaded->m_ByteCount, 99u);
  delete loaded;
}

// The share \\SERVER\APPS, reachable through drive X: once X is connected.
class TargetObjStoreTest : public test::ModelStoreTest {
 protected:
  void Configure(bool x_connected) {
    WritePlatformConfig("[Shares]\n\\\\SERVER\\APPS=" + root_.File("apps") + "\n" +
                        (x_connected ? "[Connections]\nX=\\\\SERVER\\APPS\n" : ""));
  }
  // Stores a target of `command_line` under a new application; returns its TargetId.
  DWORD StoreTarget(const char* command_line) {
    CApplicationObj application;
    application.SetName(command_line);
    auto* target = new CTargetObj;
    target->SetName(command_line);
    application.AddTarget(target);
    application.Append(&database_);
    return target->GetId();
  }
};

TEST_P(TargetObjStoreTest, IsUniqueFindsAStoredTargetThroughEitherFormOfItsPath) {
  EXPECT_EQ(CTargetObj::IsUnique(&database_, "X:\\calc\\calc.exe", nullptr), 1);  // an empty table

  Configure(true);
  const DWORD unc_stored = StoreTarget("X:\\calc\\calc.exe");
  ASSERT_NE(unc_stored, kUnassignedId);
  EXPECT_EQ(AllRows("Targets")[0]["CommandLine"], "\\\\SERVER\\APPS\\calc\\calc.exe");
  DWORD id = 0;
  EXPECT_EQ(CTargetObj::IsUnique(&database_, "x:\\CALC\\Calc.exe", &id), 0);
  EXPECT_EQ(id, unc_stored);
  id = 0;
  EXPECT_EQ(CTargetObj::IsUnique(&database_, "\\\\server\\apps\\calc\\calc.exe", &id), 0);
  EXPECT_EQ(id, unc_stored);

  // Stored while X was not connected, so in its drive form; asked for later through the share.
  Configure(false);
  const DWORD drive_stored = StoreTarget("X:\\tools\\edit.exe");
  EXPECT_EQ(AllRows("Targets")[1]["CommandLine"], "X:\\tools\\edit.exe");
  Configure(true);
  id = 0;
  EXPECT_EQ(CTargetObj::IsUnique(&database_, "\\\\SERVER\\APPS\\TOOLS\\edit.exe", &id), 0);
  EXPECT_EQ(id, drive_stored);

  EXPECT_EQ(CTargetObj::IsUnique(&database_, "X:\\tools\\other.exe", &id), 1);
  EXPECT_EQ(CTargetObj::IsUnique(&database_, "X:\\calc\\calc.ex", nullptr), 1);
}

TEST_P(TargetObjStoreTest, IsUniqueConfirmsEveryHashMatchByTheWholeText) {
  // Two stored command lines that share a hash: only the one that matches in full answers.
  const char* first = "C:\\a\\tool.exe";
  test::Row row{{"TargetId", "70"}, {"CommandLine", "C:\\other\\thing.exe"},
                {"Hash", std::to_string(CStringExt(first).Hash())}};
  AddRow("Targets", row);
  DWORD id = 0;
  EXPECT_EQ(CTargetObj::IsUnique(&database_, first, &id), 1);
  const DWORD stored = StoreTarget(first);
  EXPECT_EQ(CTargetObj::IsUnique(&database_, "c:\\A\\TOOL.EXE", &id), 0);
  EXPECT_EQ(id, stored);
}

TEST_P(TargetObjStoreTest, AppendJoinsTheTargetToItsParent) {
  CApplicationObj application;
  application.SetId(5);
  auto* pooled = new CTargetObj;
  pooled->SetName("C:\\bin\\tool.exe");
  application.AddTarget(pooled);
  pooled->Append(&database_);
  ASSERT_TRUE(pooled->IsValid());
  std::vector<test::Row> links = AllRows("Links");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]["OwnerId"], "5");
  EXPECT_EQ(links[0]["Type"], "1");
  ASSERT_EQ(AllRows("Targets").size(), 1u);
  EXPECT_EQ(AllRows("Targets")[0]["Hash"], std::to_string(CStringExt("C:\\bin\\tool.exe").Hash()));

  // Under an item: only a Links row of type 0.
  CItemObj item("item", nullptr);
  item.SetId(8);
  auto* linked = new CTargetObj(*pooled);
  item.AddTarget(linked);
  linked->Append(&database_);
  links = AllRows("Links");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[1]["OwnerId"], "8");
  EXPECT_EQ(links[1]["TargetId"], std::to_string(pooled->GetId()));
  EXPECT_EQ(links[1]["Type"], "0");
  EXPECT_EQ(AllRows("Targets").size(), 1u);

  // Without a parent there is nothing to join it to.
  CTargetObj orphan;
  orphan.Append(&database_);
  EXPECT_FALSE(orphan.IsValid());
  EXPECT_EQ(AllRows("Links").size(), 2u);

  // Remove takes every link that names the target, then its Targets row.
  pooled->Remove(&database_);
  EXPECT_TRUE(AllRows("Links").empty());
  EXPECT_TRUE(AllRows("Targets").empty());
}

TEST_P(TargetObjStoreTest, SaveWritesInPlaceOrAddsAndRestoreReadsBack) {
  CTargetObj target;
  target.SetName("C:\\bin\\tool.exe");
  target.m_Version = "1.0";
  target.Save(&database_);  // no row yet: one is added
  ASSERT_TRUE(target.IsValid());
  target.m_Version = "2.0";
  target.SetOrdinal(4);
  target.Save(&database_);
  ASSERT_EQ(AllRows("Targets").size(), 1u);

  CTargetObj loaded;
  loaded.Restore(&database_, target.GetId());
  ASSERT_TRUE(loaded.IsValid());
  EXPECT_EQ(loaded.GetName(), "C:\\bin\\tool.exe");
  EXPECT_EQ(loaded.m_Version, "2.0");
  EXPECT_EQ(loaded.GetOrdinal(), 4);
  CTargetObj missing;
  missing.Restore(&database_, 999);
  EXPECT_FALSE(missing.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Backends, TargetObjStoreTest, test::AllBackends(), test::BackendName);

}  // namespace
