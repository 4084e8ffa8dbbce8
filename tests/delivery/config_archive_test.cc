// Whole configurations in archives: the sample's archive kept in tests/data, round trips equal in
// every field and link, and a loader that meets damaged, cut and crafted archives with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "delivery/config_archive.h"
#include "sample_configuration.h"
#include "support/model_store.h"
#include "support/registry_values.h"
#include "support/temp_dir.h"
#include "tavobj/platform/archive.h"

namespace {

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

std::vector<BYTE> ArchiveOf(CConfigurationObj& config) {
  CMemFile file;
  CString error;
  EXPECT_TRUE(delivery::StoreConfiguration(config, file, &error)) << error.c_str();
  return file.GetData();
}

std::unique_ptr<CConfigurationObj> Load(std::vector<BYTE> bytes, CString* error) {
  CMemFile file(std::move(bytes));
  return delivery::LoadConfiguration(file, error);
}

std::string Report(CConfigurationObj& config) {
  CMemFile file;
  config.Export(file, 0);
  return test::ReportText(file);
}

class ConfigArchiveTest : public test::PlatformTest {
 protected:
  std::vector<BYTE> sample_bytes_ = Bytes(test::TempDir::ReadFile(test::DataFile("archive/sales.arc")));
};

TEST_F(ConfigArchiveTest, TheSampleArchivesToTheKeptBytesAndLoadsBackEqualInEveryFieldAndLink) {
  std::unique_ptr<CConfigurationObj> sample = test::SampleConfiguration();
  ASSERT_FALSE(sample_bytes_.empty());
  EXPECT_EQ(ArchiveOf(*sample), sample_bytes_);  // archives written earlier still load the same

  CString error;
  std::unique_ptr<CConfigurationObj> loaded = Load(sample_bytes_, &error);
  ASSERT_TRUE(loaded) << error.c_str();
  // Every archived field: the loaded tree archives to the same bytes and reports the same lines.
  EXPECT_EQ(ArchiveOf(*loaded), sample_bytes_);
  EXPECT_EQ(Report(*loaded), Report(*sample));
  EXPECT_TRUE(test::TreeLinksAreSound(loaded.get(), loaded.get()));
  EXPECT_EQ(loaded->GetParent(), nullptr);
  EXPECT_EQ(loaded->GetId(), 10u);
  EXPECT_EQ(loaded->GetZelOid(), sample->GetZelOid());

  auto* nothing = static_cast<CPolicyObj*>(loaded->Find("Nothing", RUNTIME_CLASS(CPolicyObj)));
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(nothing->GetValueSize(), 0u);
  EXPECT_EQ(nothing->GetValue(), nullptr);
  auto* viewer = static_cast<CItemObj*>(loaded->Find("Viewer", RUNTIME_CLASS(CItemObj)));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->GetParent()->GetName(), "Reports");
  EXPECT_EQ(viewer->GetParent()->GetParent()->GetName(), "Office");
  // Not archived: the revision date keeps what the constructor gave, the hidden nodes are none.
  const BYTE zeros[CConfigurationObj::kRevisionDateSize] = {};
  EXPECT_EQ(std::memcmp(loaded->GetRevisionDate(), zeros, sizeof zeros), 0);
  EXPECT_TRUE(loaded->GetHiddenNodes()->IsEmpty());
}

TEST_F(ConfigArchiveTest, ArchivesCutAtEveryByteOrWithAFlippedBitNeverLoadAsAWholeTreeUnnoticed) {
  ASSERT_FALSE(sample_bytes_.empty());
  for (size_t length = 0; length < sample_bytes_.size(); ++length) {
    CString error;
    std::vector<BYTE> cut(sample_bytes_.begin(), sample_bytes_.begin() + static_cast<long>(length));
    EXPECT_FALSE(Load(cut, &error)) << "cut at " << length;
    EXPECT_FALSE(error.IsEmpty()) << "cut at " << length;
  }
  // A flipped bit either breaks the archive (a reason, no tree) or changes one value of a whole,
  // soundly linked tree (a bit of a name, a flag).
  int refused = 0;
  for (size_t offset = 0; offset < sample_bytes_.size(); ++offset) {
    std::vector<BYTE> flipped = sample_bytes_;
    flipped[offset] ^= static_cast<BYTE>(1u << (offset % 8));
    CString error;
    std::unique_ptr<CConfigurationObj> loaded = Load(flipped, &error);
    if (!loaded) {
      ++refused;
      EXPECT_FALSE(error.IsEmpty()) << "flip at " << offset;
    } else {
      EXPECT_TRUE(test::TreeLinksAreSound(loaded.get(), loaded.get())) << "flip at " << offset;
    }
  }
  EXPECT_GT(refused, 0);
}

TEST_F(ConfigArchiveTest, AnArchiveOfManyKilobytesLoadsWholeAndEveryCutOfItIsRefused) {
  // The sample with its groups repeated and policy values as large as a store keeps: values lie
  // across the edges of the loader's read-ahead of a few kilobytes.
  std::unique_ptr<CConfigurationObj> large = test::SampleConfiguration();
  auto* office = static_cast<CGroupObj*>(large->Find("Office", RUNTIME_CLASS(CGroupObj)));
  for (int i = 0; i < 40; ++i) large->AddNode(new CGroupObj(*office));
  std::vector<BYTE> block(CPolicyObj::kMaxValueSize);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7);
  for (DWORD id = 26; id < 32; ++id) {
    CPolicyObj* policy = test::AddPolicy(large.get(), id, "Block", 0x80000001, REG_BINARY);
    policy->SetValue(block.data(), CPolicyObj::kMaxValueSize);
  }
  const std::vector<BYTE> bytes = ArchiveOf(*large);
  ASSERT_GT(bytes.size(), 40000u);

  CString error;
  std::unique_ptr<CConfigurationObj> loaded = Load(bytes, &error);
  ASSERT_TRUE(loaded) << error.c_str();
  EXPECT_EQ(ArchiveOf(*loaded), bytes);
  EXPECT_TRUE(test::TreeLinksAreSound(loaded.get(), loaded.get()));

  for (size_t length = 0; length < bytes.size(); length += 61) {
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
    EXPECT_FALSE(Load(cut, &error)) << "cut at " << length;
  }
  EXPECT_FALSE(Load(std::vector<BYTE>(bytes.begin(), bytes.end() - 1), &error));
  std::vector<BYTE> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(Load(longer, &error));
  EXPECT_NE(error.Find("bytes after"), -1) << error.c_str();
}

TEST_F(ConfigArchiveTest, EachLoadAdjustsItsItemsToThisMachineAsTheMachineIsThen) {
  // C:\old\tool.exe is not on this machine; its registration says where it is, and changes
  // between two loads. C:\old\other.exe is neither there nor registered.
  const std::string kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TOOL.EXE";
  CConfigurationObj config;
  config.SetName("Tools");
  auto* group = new CGroupObj("Programs", nullptr);
  config.AddNode(group);
  for (const char* icon : {"C:\\old\\tool.exe", "C:\\old\\tool.exe", "C:\\old\\other.exe"}) {
    auto* item = new CItemObj("Tool", nullptr);
    item->m_IconPath = icon;
    item->AddTarget(new CTargetObj("C:\\old\\tool.exe", nullptr));
    group->AddNode(item);
  }
  const std::vector<BYTE> bytes = ArchiveOf(config);

  for (const char* program : {"exe/app32.exe", "exe/app64.exe"}) {
    SCOPED_TRACE(program);
    test::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, nullptr, test::DataFile(program));
    CString error;
    std::unique_ptr<CConfigurationObj> loaded = Load(bytes, &error);
    ASSERT_TRUE(loaded) << error.c_str();
    std::vector<std::string> icons, command_lines;
    CObList* items = static_cast<CGroupObj*>(loaded->GetNodes()->GetHead())->GetNodes();
    for (POSITION at = items->GetHeadPosition(); at;) {
      auto* item = static_cast<CItemObj*>(items->GetNext(at));
      icons.push_back(item->m_IconPath.c_str());
      command_lines.push_back(static_cast<CTargetObj*>(item->GetTargets()->GetHead())->GetName().c_str());
    }
    const std::string found = test::DataFile(program);
    EXPECT_EQ(icons, (std::vector<std::string>{found, found, "C:\\old\\other.exe"}));
    EXPECT_EQ(command_lines, (std::vector<std::string>{found, found, found}));
  }
}

// The ordinals of the targets of the item named `name`.
std::vector<int> TargetOrdinals(CConfigurationObj& config, const char* name) {
  std::vector<int> ordinals;
  CObList* targets = config.Find(name, RUNTIME_CLASS(CItemObj))->GetTargets();
  for (POSITION position = targets->GetHeadPosition(); position;) {
    ordinals.push_back(static_cast<CBrowsableObj*>(targets->GetNext(position))->GetOrdinal());
  }
  return ordinals;
}

TEST_F(ConfigArchiveTest, ElementsArchivedWithoutAnOrdinalTakeTheNextOneOfTheirList) {
  CConfigurationObj config;
  config.SetName("Ordinals");
  const std::vector<std::pair<const char*, std::vector<WORD>>> items = {
      {"After five", {5, kUnassignedOrdinal, kUnassignedOrdinal}},
      {"First none", {kUnassignedOrdinal, 3, kUnassignedOrdinal}},
  };
  for (const auto& [name, ordinals] : items) {
    auto* item = new CItemObj(name, nullptr);
    config.AddNode(item);
    for (WORD ordinal : ordinals) {
      auto* target = new CTargetObj("/usr/bin/env", nullptr);
      item->AddTarget(target);
      target->SetOrdinal(ordinal);
    }
  }
  CString error;
  std::unique_ptr<CConfigurationObj> loaded = Load(ArchiveOf(config), &error);
  ASSERT_TRUE(loaded) << error.c_str();
  EXPECT_EQ(TargetOrdinals(*loaded, "After five"), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(TargetOrdinals(*loaded, "First none"), (std::vector<int>{0, 3, 4}));
  EXPECT_TRUE(test::TreeLinksAreSound(loaded.get(), loaded.get()));
}

// An archive of `config` with `change` applied to its bytes.
std::vector<BYTE> Changed(CConfigurationObj& config, void (*change)(std::vector<BYTE>*)) {
  std::vector<BYTE> bytes = ArchiveOf(config);
  change(&bytes);
  return bytes;
}

TEST_F(ConfigArchiveTest, CraftedArchivesAreRefusedWithAReason) {
  CConfigurationObj small;
  small.SetName("Small");
  auto* policy = new CPolicyObj("P", nullptr);
  policy->SetValue("v");
  small.AddPolicy(policy);

  // A tree nested deeper than the store keeps (the archive itself allows more).
  CConfigurationObj deep;
  CGroupObj* holder = &deep;
  for (int level = 0; level <= CGroupObj::kMaxTreeDepth; ++level) {
    auto* group = new CGroupObj("g", nullptr);
    holder->AddNode(group);
    holder = group;
  }
  // A group where a configuration belongs.
  CGroupObj group("Just a group", nullptr);
  CMemFile group_file;
  CArchive group_archive(&group_file, CArchive::store);
  group_archive.WriteObject(&group);
  group_archive.Close();

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "ends before"},
      {"a null object", {0, 0}, "no configuration"},
      {"bytes after the configuration", Changed(small, [](std::vector<BYTE>* b) { b->push_back(0); }), "bytes after"},
      {"a policy value longer than the file",
       // The value length is the 4 bytes before the state (2) and the value "v\0" (2) at the end.
       Changed(small, [](std::vector<BYTE>* b) { (*b)[b->size() - 8 + 3] = 0x7F; }), "ends before"},
      {"a class name nobody knows", Changed(small, [](std::vector<BYTE>* b) { (*b)[6] ^= 0x01; }), "class"},
      {"a group at the top", group_file.GetData(), "class"},
      {"too deep", ArchiveOf(deep), "deeper"},
  };
  for (const Case& c : cases) {
    CString error;
    EXPECT_FALSE(Load(c.bytes, &error)) << c.what;
    EXPECT_NE(error.Find(c.reason), -1) << c.what << ": " << error.c_str();
  }
}

TEST_F(ConfigArchiveTest, FilesAreReplacedWholeOrNotAtAll) {
  std::unique_ptr<CConfigurationObj> sample = test::SampleConfiguration();
  const std::string path = root_.File("sales.arc");
  CString error;
  ASSERT_TRUE(delivery::SaveConfigurationFile(*sample, path.c_str(), &error)) << error.c_str();
  EXPECT_EQ(Bytes(test::TempDir::ReadFile(path)), sample_bytes_);
  std::unique_ptr<CConfigurationObj> loaded = delivery::LoadConfigurationFile(path.c_str(), &error);
  ASSERT_TRUE(loaded) << error.c_str();
  EXPECT_EQ(loaded->GetName(), "Sales");

  // A folder in the way of the file beside it: the old archive stays as it was.
  root_.WriteFile("sales.arc.partial/blocker", "");
  EXPECT_FALSE(delivery::SaveConfigurationFile(*loaded, path.c_str(), &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(Bytes(test::TempDir::ReadFile(path)), sample_bytes_);

  EXPECT_FALSE(delivery::LoadConfigurationFile(root_.File("missing.arc").c_str(), &error));
  EXPECT_NE(error.Find("file error"), -1) << error.c_str();
  EXPECT_FALSE(delivery::LoadConfigurationFile(root_.path().c_str(), &error));  // a folder
}

}  // namespace
