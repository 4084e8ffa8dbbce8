// Configurations: flags, default groups, search, copies, archive and report forms, and the
// whole-configuration operations on the store: append, restore, save in step with memory, remove,
// names told apart by their hashes, and refused locks and read-only stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "platform/local_time.h"
#include "support/archive_copy.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/engine/status.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/policy_obj.h"
#include "tavobj/target_obj.h"

namespace {

constexpr GUID kSalesGuid = {0x5A1E5000, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr GUID kSupportGuid = {0x5500A700, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Makes a group with the given name and a null second argument, and adds it to the owner's node
// list with AddNode. The pointer it returns stays in that list; the tests never delete it
// themselves.
CGroupObj* AddGroup(CBrowsableObj* owner, const char* name) {
  auto* group = new CGroupObj(name, nullptr);
  owner->AddNode(group);
  return group;
}

// Walks only the configuration's direct node list, from head to tail, so a group nested inside
// another group never shows up here. The names come back in list order, which lets tests compare
// whole orders such as Startup, Wrapup, Desktop.
std::vector<std::string> TopNames(CConfigurationObj& config) {
  std::vector<std::string> names;
  for (POSITION position = config.GetNodes()->GetHeadPosition(); position;) {
    names.push_back(static_cast<CBrowsableObj*>(config.GetNodes()->GetNext(position))->GetName().str());
  }
  return names;
}

// The flags come back as 0 or 1, whatever value was set: SetActive(5) reads as 1 and SetLocal(-3)
// reads as 1. GetStatus is the opposite of IsActive. A nonzero status such as 7 clears Active, and
// status 0 sets it.
TEST(ConfigurationObjTest, FlagsAndStatus) {
  CConfigurationObj config;
  EXPECT_EQ(config.GetConfig(), &config);
  EXPECT_EQ(config.GetOrdinal(), 0);
  // A new configuration carries kUnassignedId as its own config id, and the same value as its id,
  // until the store gives it one.
  EXPECT_EQ(config.GetConfigId(), kUnassignedId);  // its own, not yet stored
  EXPECT_EQ(config.IsActive(), 0);
  EXPECT_EQ(config.IsRoaming(), 1);
  EXPECT_EQ(config.IsLocal(), 1);
  EXPECT_EQ(config.GetRevision(), 0u);
  EXPECT_EQ(config.GetZelOid(), GUID_NULL);
  EXPECT_TRUE(config.GetStatus());
  config.SetActive(5);
  EXPECT_EQ(config.IsActive(), 1);
  EXPECT_FALSE(config.GetStatus());
  config.SetStatus(7);
  EXPECT_EQ(config.IsActive(), 0);
  config.SetStatus(0);
  EXPECT_EQ(config.IsActive(), 1);
  config.SetRoaming(0);
  config.SetLocal(-3);
  EXPECT_EQ(config.IsRoaming(), 0);
  EXPECT_EQ(config.IsLocal(), 1);
  EXPECT_FALSE(config.IsDeleteable());
  EXPECT_TRUE(config.IsNameEditable());
  EXPECT_FALSE(config.IsDraggable());
}

// When given a nonzero start, MakeDefaultGroups numbers the configuration first and then each new
// group in turn. A start of 1 gives the configuration 1 and Startup, Wrapup and Desktop 2, 3 and
// 4.
TEST(ConfigurationObjTest, DefaultGroupsAreMadeOnlyWhereNoGroupOfTheirNameIs) {
  CConfigurationObj empty;
  empty.MakeDefaultGroups(1);
  EXPECT_EQ(empty.GetId(), 1u);
  EXPECT_EQ(TopNames(empty), (std::vector<std::string>{"Startup", "Wrapup", "Desktop"}));
  std::vector<DWORD> ids;
  for (CGroupObj* group : {empty.GetStartup(), empty.GetWrapup(), empty.GetDesktop()}) ids.push_back(group->GetId());
  EXPECT_EQ(ids, (std::vector<DWORD>{2, 3, 4}));
  EXPECT_EQ(empty.GetPersonal(), nullptr);  // never made
  EXPECT_TRUE(test::TreeLinksAreSound(&empty, &empty));

  // A Startup group deeper in the tree counts; the getters look at the top level only.
  CConfigurationObj nested;
  // The STARTUP group sits under Tools, and the name matches in any case. MakeDefaultGroups
  // therefore makes no top-level Startup, and GetStartup, which looks only at the top level,
  // returns null.
  AddGroup(AddGroup(&nested, "Tools"), "STARTUP");
  nested.MakeDefaultGroups(0);
  EXPECT_EQ(TopNames(nested), (std::vector<std::string>{"Tools", "Wrapup", "Desktop"}));
  EXPECT_EQ(nested.GetStartup(), nullptr);
  // With a start of 0, the new groups keep kUnassignedId as their ids.
  EXPECT_EQ(nested.GetWrapup()->GetId(), kUnassignedId);
  // A second call finds every default name already present and adds nothing: the count stays at
  // three (Tools, Wrapup, Desktop).
  nested.MakeDefaultGroups(0);
  EXPECT_EQ(nested.GetNodes()->GetCount(), 3);

  // Personal, in any case, at the top or among the hidden nodes.
  CGroupObj* top = AddGroup(&nested, "personal");
  // GetPersonal matches "personal" in any case. Unlike the other getters, it also searches the
  // hidden nodes, as the configuration named hidden below shows.
  EXPECT_EQ(nested.GetPersonal(), top);
  CConfigurationObj hidden;
  auto* personal = new CGroupObj("PERSONAL", nullptr);
  hidden.AddHiddenNode(personal);
  EXPECT_EQ(hidden.GetPersonal(), personal);
}

// The configuration has id 1 and the name "Startup", so a search that matched the root would
// return it. Find with a null name and a null class returns the first node, Tools. A search for
// "startup" descends into Tools. Id 1 gives null. kUnassignedId with the group class returns
// Tools, although Tools has id 2.
TEST(ConfigurationObjTest, AConfigurationIsNeverASearchResult) {
  CConfigurationObj config;
  config.SetId(1);
  config.SetName("Startup");
  CGroupObj* tools = AddGroup(&config, "Tools");
  tools->SetId(2);
  CGroupObj* startup = AddGroup(tools, "Startup");
  EXPECT_EQ(config.Find(static_cast<const char*>(nullptr), nullptr), tools);
  EXPECT_EQ(config.Find("startup", RUNTIME_CLASS(CGroupObj)), startup);
  EXPECT_EQ(config.Find(1u, nullptr), nullptr);
  EXPECT_EQ(config.Find(kUnassignedId, RUNTIME_CLASS(CConfigurationObj)), nullptr);
  EXPECT_EQ(config.Find(kUnassignedId, RUNTIME_CLASS(CGroupObj)), tools);
  // Whatever else it reports, a configuration is never both a default group and deletable.
  EXPECT_FALSE(config.IsDefaultGroup() && config.IsDeleteable());
}

// The revision date has eight bytes: year minus 1900, month, day, hour, minute and second, then
// two bytes that must be zero. For example, 14:05:30 becomes 14*3600+5*60+30 = 50730 seconds, and
// that count must fall between the two clock readings.
TEST(ConfigurationObjTest, RevisionDateIsTheLocalTimeOfDay) {
  CConfigurationObj config;
  platform::LocalTime before, after;
  ASSERT_TRUE(platform::CurrentLocalTime(&before));
  config.FillRevisionDate();
  ASSERT_TRUE(platform::CurrentLocalTime(&after));
  const BYTE* date = config.GetRevisionDate();
  EXPECT_EQ(date[0], static_cast<BYTE>(after.year - 1900));
  EXPECT_EQ(date[1], after.month);
  EXPECT_EQ(date[2], after.day);
  const int seconds = date[3] * 3600 + date[4] * 60 + date[5];
  EXPECT_GE(seconds, before.hour * 3600 + before.minute * 60 + before.second);
  EXPECT_LE(seconds, after.hour * 3600 + after.minute * 60 + after.second);
  // Both values are unsigned bytes, so their sum is 0 only when both are 0.
  EXPECT_EQ(date[6] + date[7], 0);
}

// A configuration with a group, an item with a target and a recipient, a policy and a hidden node.
std::unique_ptr<CConfigurationObj> SampleConfiguration() {
  // Active is set to 1 and Roaming to 0, the reverse of a new configuration's defaults. The copy
  // and the archive are therefore checked against values they could not get just by being built.
  auto config = std::make_unique<CConfigurationObj>();
  config->SetName("Sales");
  config->SetZelOid(kSalesGuid);
  config->SetActive(1);
  config->SetRoaming(0);
  config->FillRevisionDate();
  CGroupObj* tools = AddGroup(config.get(), "Tools");
  auto* item = new CItemObj("Editor", nullptr);
  auto* target = new CTargetObj;
  target->SetName("C:\\bin\\edit.exe");
  item->AddTarget(target);
  item->AddRecipient(new CNetworkObj("editors", nullptr));
  tools->AddNode(item);
  config->AddRecipient(new CNetworkObj("sales", nullptr));
  auto* policy = new CPolicyObj("Wallpaper", nullptr);
  policy->SetValue("plain.bmp");
  config->AddPolicy(policy);
  // The copy and the archive both come back without this hidden group, as the check on their
  // hidden nodes expects.
  config->AddHiddenNode(new CGroupObj("Hidden", nullptr));
  return config;
}

TEST(ConfigurationObjTest, CopiesAndArchivesKeepTheTreeAndRelinkIt) {
  std::unique_ptr<CConfigurationObj> source = SampleConfiguration();
  source->SetId(8);

  // Holds the checks the copy and the archive share. SCOPED_TRACE labels each failure with the
  // form that produced it.
  auto check = [&](CConfigurationObj& other, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(other.GetName(), "Sales");
    EXPECT_EQ(other.GetZelOid(), kSalesGuid);
    EXPECT_EQ(other.IsActive(), 1);
    EXPECT_EQ(other.IsRoaming(), 0);
    EXPECT_EQ(other.GetRevision(), source->GetRevision());
    EXPECT_EQ(TopNames(other), (std::vector<std::string>{"Tools"}));
    auto* item = static_cast<CItemObj*>(other.Find("Editor", RUNTIME_CLASS(CItemObj)));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTargets()->GetCount(), 1);
    EXPECT_EQ(item->GetRights()->GetCount(), 1);
    EXPECT_EQ(other.GetRights()->GetCount(), 1);
    ASSERT_EQ(other.GetPolicies()->GetCount(), 1);
    // The copy holds policy objects of its own, not the source's pointers.
    EXPECT_NE(other.GetPolicies()->GetHead(), source->GetPolicies()->GetHead());
    EXPECT_TRUE(other.GetHiddenNodes()->IsEmpty());
    // Neither a copy nor an archive carries the source's database.
    EXPECT_EQ(other.GetDb(), nullptr);
    EXPECT_TRUE(test::TreeLinksAreSound(&other, &other));
  };
  CConfigurationObj copy(*source);
  check(copy, "copy");
  // The copy constructor keeps the eight revision-date bytes. The archive form drops them, as the
  // all-zero check below shows.
  EXPECT_EQ(std::memcmp(copy.GetRevisionDate(), source->GetRevisionDate(), 8), 0);

  // Writes the source to an archive and reads it back into a new configuration. The id, 8,
  // survives this round trip.
  std::unique_ptr<CConfigurationObj> loaded = test::ArchiveCopy(*source);
  ASSERT_TRUE(loaded);
  check(*loaded, "archive");
  EXPECT_EQ(loaded->GetId(), 8u);
  const BYTE zeros[8] = {};
  EXPECT_EQ(std::memcmp(loaded->GetRevisionDate(), zeros, 8), 0);  // not archived
}

TEST(ConfigurationObjTest, ExportWritesTheConfigurationBlock) {
  CConfigurationObj config;
  config.SetName("Sales");
  CMemFile nothing;
  // A configuration with no id writes an empty report.
  config.Export(nothing, 0);
  EXPECT_EQ(test::ReportText(nothing), "");  // not stored: no report

  config.SetId(3);
  config.SetActive(1);
  config.SetLocal(0);
  CMemFile file;
  config.Export(file, 0);
  CMemFile group_block;
  // The base group's Export at indent 2 gives the exact text that must sit between the
  // configuration's own lines and its End line.
  config.CGroupObj::Export(group_block, 2);
  EXPECT_EQ(test::ReportText(file), "Begin Configuration: Sales\r\n"
                                    "  Ordinal: 0\r\n"
                                    "  Active: True\r\n"
                                    "  Roaming Users: True\r\n"
                                    "  Local Data: False\r\n" +
                                        test::ReportText(group_block) + "End Configuration: Sales\r\n");

  // Policies come before the group block; recipients are listed inside it and once more after it.
  config.AddRecipient(new CNetworkObj("sales", nullptr));
  config.AddPolicy(new CPolicyObj("Wallpaper", nullptr));
  CMemFile full;
  config.Export(full, 0);
  const std::string text = test::ReportText(full);
  // Finds where each block begins, so that the policies block can be shown to come first.
  const size_t policies = text.find("  Begin Policies\r\n"), group = text.find("  Begin Group\r\n");
  EXPECT_LT(policies, group);
  // The leading newline and the indent tell the two recipient blocks apart. Without the newline, "
  // Begin Recipients" would also match inside "    Begin Recipients".
  const size_t first = text.find("\n    Begin Recipients\r\n"), second = text.find("\n  Begin Recipients\r\n");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  // The second, two-space recipient block must come after the group block ends.
  EXPECT_LT(text.find("  End Group\r\n"), second);
}

class ConfigurationObjStoreTest : public test::ModelStoreTest {
 protected:
  // The base SetUp may skip the test for a backend that is not available. In that case no
  // application is stored.
  void SetUp() override {
    ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    application_ = bench::StoreApplication(&database_, "Editor", test::DataFile("exe/app32.exe").c_str());
  }

  // Builds `items` items at two per group, so the default 4 gives Group 1 and Group 2, each
  // described as "first". Adds one recipient and two policies whose value is their own name, then
  // appends the whole configuration to the store. Callers check the result through GetLastError.
  std::unique_ptr<CConfigurationObj> StoredConfiguration(const char* name, const GUID& guid, int items = 4) {
    std::unique_ptr<CConfigurationObj> config = bench::BuildConfiguration(name, items, 2, *application_, "first");
    config->SetZelOid(guid);
    config->AddRecipient(new CNetworkObj("everyone", nullptr));
    for (const char* policy_name : {"Wallpaper", "Screen saver"}) {
      auto* policy = new CPolicyObj(policy_name, nullptr);
      policy->m_Key = 0x80000001;
      policy->SetValue(policy_name);
      config->AddPolicy(policy);
    }
    config->Append(&database_);
    EXPECT_EQ(database_.GetLastError(), kZdbOk);
    return config;
  }
  std::unique_ptr<CConfigurationObj> Restored(DWORD id) {
    auto config = std::make_unique<CConfigurationObj>();
    config->Restore(&database_, id);
    return config;
  }
  // Every row of the nine tables, table by table.
  std::map<std::string, std::vector<test::Row>> AllTables() {
    std::map<std::string, std::vector<test::Row>> tables;
    for (const char* table : {"Desktops", "Policies", "Rights", "Nodes", "Groups", "Items", "AppPool", "Links", "Targets"}) {
      tables[table] = AllRows(table);
    }
    return tables;
  }
  // The ids of the nodes of the tree in memory, the configuration's own among them.
  static std::vector<DWORD> NodeIds(CBrowsableObj* node) {
    std::vector<DWORD> ids = {node->GetId()};
    CObList* nodes = node->GetNodes();
    for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
      std::vector<DWORD> below = NodeIds(static_cast<CBrowsableObj*>(nodes->GetNext(position)));
      ids.insert(ids.end(), below.begin(), below.end());
    }
    return ids;
  }

  std::unique_ptr<CApplicationObj> application_;
};

TEST_P(ConfigurationObjStoreTest, AppendAndRestoreTheWholeConfiguration) {
  std::unique_ptr<CConfigurationObj> config = StoredConfiguration("Sales", kSalesGuid);
  ASSERT_TRUE(config->IsValid());
  EXPECT_EQ(config->GetRevision(), 1u);
  // Append adds Startup, Wrapup and Desktop after the two built groups.
  EXPECT_EQ(TopNames(*config), (std::vector<std::string>{"Group 1", "Group 2", "Startup", "Wrapup", "Desktop"}));
  std::vector<test::Row> desktops = RowsWithKey("Desktops", 2, "Id", config->GetId());
  ASSERT_EQ(desktops.size(), 1u);
  EXPECT_EQ(desktops[0]["Name"], "Sales");
  // The stored Hash is the CStringExt hash of the name, cast to int and written in decimal.
  EXPECT_EQ(desktops[0]["Hash"], std::to_string(static_cast<int>(CStringExt("Sales").Hash())));
  EXPECT_EQ(desktops[0]["Revision"], "1");
  std::vector<test::Row> own_node = RowsWithKey("Nodes", 11, "Id", config->GetId());
  ASSERT_EQ(own_node.size(), 1u);
  EXPECT_EQ(own_node[0]["ConfigId"], std::to_string(config->GetId()));
  // The configuration's own Nodes row names itself as its ConfigId, and its ParentId is 0.
  EXPECT_EQ(own_node[0]["ParentId"], "0");
  EXPECT_EQ(RowsWithKey("Groups", 13, "Id", config->GetId()).size(), 1u);

  // Restores both ways. With kUnassignedId as the id, the ZelOid set beforehand chooses the stored
  // configuration.
  for (const bool by_guid : {false, true}) {
    SCOPED_TRACE(by_guid ? "by GUID" : "by Id");
    CConfigurationObj loaded;
    if (by_guid) loaded.SetZelOid(kSalesGuid);
    loaded.Restore(&database_, by_guid ? kUnassignedId : config->GetId());
    ASSERT_TRUE(loaded.IsValid());
    EXPECT_EQ(database_.GetLastError(), kZdbOk);
    EXPECT_EQ(loaded.GetId(), config->GetId());
    EXPECT_EQ(loaded.GetDb(), &database_);
    EXPECT_EQ(loaded.GetStoredName(), "Sales");
    EXPECT_EQ(loaded.GetZelOid(), kSalesGuid);
    EXPECT_EQ(loaded.GetRevision(), 1u);
    EXPECT_EQ(std::memcmp(loaded.GetRevisionDate(), config->GetRevisionDate(), 8), 0);
    EXPECT_EQ(TopNames(loaded), TopNames(*config));
    EXPECT_EQ(loaded.GetRights()->GetCount(), 1);
    ASSERT_EQ(loaded.GetPolicies()->GetCount(), 2);
    // The tail policy is "Screen saver", whose 12-character name was set as its value. The size it
    // reports is 13.
    EXPECT_EQ(static_cast<CPolicyObj*>(loaded.GetPolicies()->GetTail())->GetValueSize(), 13u);
    int items = 0;
    bench::ForEachItem(&loaded, [&](CItemObj* item) {
      ++items;
      EXPECT_EQ(item->m_Description, "first");
      EXPECT_EQ(item->GetTargets()->GetCount(), 1);
    });
    EXPECT_EQ(items, 4);
    EXPECT_TRUE(test::TreeLinksAreSound(&loaded, &loaded));
  }

  // No configuration is stored under this GUID. The restore leaves the object invalid, but it
  // still receives the three default groups in memory.
  CConfigurationObj missing;
  missing.SetZelOid(kSupportGuid);
  missing.Restore(&database_, kUnassignedId);
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(TopNames(missing), (std::vector<std::string>{"Startup", "Wrapup", "Desktop"}));
}

// Deleting the three default groups' rows through throwaway groups with the same ids leaves a
// stored configuration without them. Restore makes them again in memory, unstored, and the next
// Save appends them.
TEST_P(ConfigurationObjStoreTest, RestoreMakesTheMissingDefaultGroupsAndTheNextSaveStoresThem) {
  std::unique_ptr<CConfigurationObj> config = StoredConfiguration("Sales", kSalesGuid);
  for (CGroupObj* group : {config->GetStartup(), config->GetWrapup(), config->GetDesktop()}) {
    CGroupObj removed;
    removed.SetId(group->GetId());
    removed.Remove(&database_);
  }
  std::unique_ptr<CConfigurationObj> loaded = Restored(config->GetId());
  EXPECT_EQ(TopNames(*loaded), (std::vector<std::string>{"Group 1", "Group 2", "Startup", "Wrapup", "Desktop"}));
  EXPECT_FALSE(loaded->GetStartup()->IsValid());
  loaded->Save(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
  EXPECT_TRUE(loaded->GetStartup()->IsValid());
  EXPECT_EQ(RowsWithKey("Groups", 13, "Id", loaded->GetDesktop()->GetId()).size(), 1u);
  EXPECT_EQ(TopNames(*Restored(config->GetId())), TopNames(*loaded));
}

// Each Save raises the revision, even when nothing else has changed: 1 becomes 3 after two saves.
TEST_P(ConfigurationObjStoreTest, SavingUnchangedTwiceRaisesTheRevisionByTwoAndChangesNoOtherRow) {
  std::unique_ptr<CConfigurationObj> config = StoredConfiguration("Sales", kSalesGuid);
  std::unique_ptr<CConfigurationObj> loaded = Restored(config->GetId());
  auto before = AllTables();
  loaded->Save(&database_);
  loaded->Save(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
  EXPECT_EQ(loaded->GetRevision(), 3u);
  auto after = AllTables();
  ASSERT_EQ(after["Desktops"].size(), 1u);
  EXPECT_EQ(after["Desktops"][0]["Revision"], "3");
  // Only the revision fields of the Desktops row may differ, so they are dropped from both
  // snapshots before every other row is compared.
  for (auto* tables : {&before, &after}) {
    (*tables)["Desktops"][0].erase("Revision");
    (*tables)["Desktops"][0].erase("RevisionDate");
  }
  EXPECT_EQ(after, before);
  std::unique_ptr<CConfigurationObj> again = Restored(config->GetId());
  EXPECT_EQ(again->GetRevision(), 3u);
  // The date stored by the last save is the one held in memory.
  EXPECT_EQ(std::memcmp(again->GetRevisionDate(), loaded->GetRevisionDate(), 8), 0);
}

TEST_P(ConfigurationObjStoreTest, SaveKeepsTheRowsInStepWithMemory) {
  std::unique_ptr<CConfigurationObj> config = StoredConfiguration("Sales", kSalesGuid);
  std::unique_ptr<CConfigurationObj> loaded = Restored(config->GetId());
  // A policy deleted, one changed, one added; an item deleted, a group added; a new name.
  CObList* policies = loaded->GetPolicies();
  // The policy is taken out of the list and deleted. Save must find its stored row missing from
  // memory and delete that row.
  auto* dropped = static_cast<CPolicyObj*>(policies->RemoveHead());
  const DWORD dropped_id = dropped->GetId();
  delete dropped;
  static_cast<CPolicyObj*>(policies->GetHead())->m_State = 3;
  loaded->AddPolicy(new CPolicyObj("Colours", nullptr));
  CBrowsableObj* item = loaded->Find("Item 1", nullptr);
  const DWORD item_id = item->GetId();
  // The item is unlinked from its parent's list at the position Find gives, then deleted, so Save
  // must remove its Nodes and Items rows.
  item->GetParent()->GetNodes()->RemoveAt(item->GetParent()->GetNodes()->Find(item));
  delete item;
  AddGroup(loaded.get(), "Reports");
  loaded->SetName("Sales and Support");
  loaded->Save(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbOk);

  EXPECT_TRUE(RowsWithKey("Policies", 5, "PolicyId", dropped_id).empty());
  EXPECT_TRUE(RowsWithKey("Nodes", 11, "Id", item_id).empty());
  EXPECT_TRUE(RowsWithKey("Items", 14, "Id", item_id).empty());
  std::unique_ptr<CConfigurationObj> again = Restored(config->GetId());
  EXPECT_EQ(again->GetName(), "Sales and Support");
  EXPECT_EQ(again->GetStoredName(), "Sales and Support");
  ASSERT_EQ(again->GetPolicies()->GetCount(), 2);
  EXPECT_EQ(static_cast<CPolicyObj*>(again->GetPolicies()->GetHead())->m_State, 3);
  EXPECT_NE(again->Find("Reports", RUNTIME_CLASS(CGroupObj)), nullptr);
  EXPECT_EQ(again->Find("Item 1", nullptr), nullptr);
  // A rename also rewrites the stored Hash.
  EXPECT_EQ(AllRows("Desktops")[0]["Hash"], std::to_string(static_cast<int>(CStringExt("Sales and Support").Hash())));
}

// Sales is restored, so its stored name is known. Support exists only in the store.
TEST_P(ConfigurationObjStoreTest, IsUniqueComparesNamesThroughTheirHashes) {
  StoredConfiguration("Support", kSupportGuid);
  std::unique_ptr<CConfigurationObj> sales = Restored(StoredConfiguration("Sales", kSalesGuid)->GetId());
  struct Case {
    const char* name;
    int unique;
    bool looked_up;  // the stored names were consulted, and the owner says what they gave
    GUID owner;
  };
  // "SALES" is Sales' own name in another case, so it counts as unique. An empty name never does.
  // "support" belongs to the Support configuration. "Marketing" is free, and its owner comes back
  // as GUID_NULL.
  for (const Case& c : {Case{"SALES", TRUE, false, GUID_NULL}, Case{"", FALSE, false, GUID_NULL},
                        Case{"support", FALSE, true, kSupportGuid}, Case{"Marketing", TRUE, true, GUID_NULL}}) {
    // Presetting a value that no case expects shows whether IsUnique wrote the owner.
    GUID owner = {0xFF};
    EXPECT_EQ(sales->IsUnique(&database_, c.name, &owner), c.unique) << c.name;
    if (c.looked_up) EXPECT_EQ(owner, c.owner) << c.name;
  }
  // A null owner pointer is accepted.
  EXPECT_EQ(sales->IsUnique(&database_, "Support", nullptr), FALSE);
  // Renamed in memory: the stored name stays its own, and so does the new one.
  sales->SetName("Renamed");
  // After a rename in memory, both the stored name and the new name count as the configuration's
  // own.
  EXPECT_EQ(sales->IsUnique(&database_, "sales", nullptr), TRUE);
  EXPECT_EQ(sales->IsUnique(&database_, "RENAMED", nullptr), TRUE);
  EXPECT_EQ(CConfigurationObj::GetDesktopName(&database_, kSupportGuid), "Support");
  // GUID_NULL yields an empty name.
  EXPECT_EQ(CConfigurationObj::GetDesktopName(&database_, GUID_NULL), "");
}

TEST_P(ConfigurationObjStoreTest, AnInvalidatedCopyIsStoredAsANewConfigurationSharingThePoolsTargets) {
  std::unique_ptr<CConfigurationObj> original = StoredConfiguration("Sales", kSalesGuid);
  CConfigurationObj copy(*original);
  copy.SetName("Sales copy");
  copy.SetZelOid(kSupportGuid);
  // Invalidating with TRUE clears the ids of the configuration and its items, but each item's
  // target keeps its id. The check below proves this for every item.
  copy.InvalidateAll(TRUE);
  bool only_targets_keep_ids = !copy.IsValid();
  bench::ForEachItem(&copy, [&](CItemObj* item) {
    only_targets_keep_ids = only_targets_keep_ids && !item->IsValid() &&
                            static_cast<CTargetObj*>(item->GetTargets()->GetHead())->IsValid();
  });
  EXPECT_TRUE(only_targets_keep_ids);
  // The copy is appended as a new configuration with its own id. Its items point at the existing
  // target, so the Targets table still holds one row.
  copy.Append(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
  ASSERT_TRUE(copy.IsValid());
  EXPECT_NE(copy.GetId(), original->GetId());
  std::unique_ptr<CConfigurationObj> loaded = Restored(copy.GetId());
  EXPECT_EQ(TopNames(*loaded), TopNames(*original));
  EXPECT_EQ(loaded->GetPolicies()->GetCount(), 2);
  int items = 0;
  bench::ForEachItem(loaded.get(), [&](CItemObj* item) {
    ++items;
    EXPECT_EQ(static_cast<CTargetObj*>(item->GetTargets()->GetHead())->GetId(),
              static_cast<CTargetObj*>(application_->GetTargets()->GetHead())->GetId());
  });
  EXPECT_EQ(items, 4);
  EXPECT_EQ(AllRows("Targets").size(), 1u);
}

// Append refuses a name already stored, compared in any case ("sales"), and an id already stored
// ("Another"). Each refusal reports kZdbDuplicateKey and leaves every table as it was.
TEST_P(ConfigurationObjStoreTest, AppendOfAStoredNameOrIdWritesNothing) {
  StoredConfiguration("Sales", kSalesGuid);
  const auto before = AllTables();
  for (const char* name : {"sales", "Another"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<CConfigurationObj> other = bench::BuildConfiguration(name, 2, 2, *application_);
    // Takes the id of the one stored Desktops row.
    if (std::string(name) == "Another") other->SetId(std::stoul(before.at("Desktops")[0].at("Id")));
    other->Append(&database_);
    EXPECT_EQ(database_.GetLastError(), kZdbDuplicateKey);
    EXPECT_EQ(AllTables(), before);
  }
}

// Sales gets six items, so its tree differs in size from Support's.
TEST_P(ConfigurationObjStoreTest, RemoveLeavesNoRowOfTheTree) {
  std::unique_ptr<CConfigurationObj> kept = StoredConfiguration("Support", kSupportGuid);
  std::unique_ptr<CConfigurationObj> removed = StoredConfiguration("Sales", kSalesGuid, 6);
  // A node that names the configuration but lies outside its tree (a damaged store).
  AddRow("Nodes", {{"Id", "9000"}, {"ConfigId", std::to_string(removed->GetId())}, {"ParentId", "8999"}, {"Type", "1"}});
  AddRow("Items", {{"Id", "9000"}});
  std::vector<DWORD> nodes = NodeIds(removed.get());
  nodes.push_back(9000);
  const std::string config_id = std::to_string(removed->GetId());
  const auto before = AllTables();

  // Only the GUID is set. Remove finds the stored configuration by it and fills in the id.
  CConfigurationObj by_guid;
  by_guid.SetZelOid(kSalesGuid);
  by_guid.Remove(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
  EXPECT_EQ(by_guid.GetId(), removed->GetId());

  // Exactly the tree's rows are gone: the other configuration's and the pool's stay.
  auto expected = before;
  // Tells whether the id in the given field belongs to the removed tree or to the stray node.
  auto is_node = [&](const test::Row& row, const char* field) {
    return std::find(nodes.begin(), nodes.end(), std::stoul(row.at(field))) != nodes.end();
  };
  std::erase_if(expected["Desktops"], [&](const test::Row& row) { return row.at("Id") == config_id; });
  std::erase_if(expected["Policies"], [&](const test::Row& row) { return row.at("ConfigId") == config_id; });
  std::erase_if(expected["Rights"], [&](const test::Row& row) { return is_node(row, "OwnerId"); });
  for (const char* table : {"Nodes", "Groups", "Items"}) {
    std::erase_if(expected[table], [&](const test::Row& row) { return is_node(row, "Id"); });
  }
  // Only Type "0" links owned by the tree's nodes go. Links of any other type stay.
  std::erase_if(expected["Links"], [&](const test::Row& row) { return row.at("Type") == "0" && is_node(row, "OwnerId"); });
  const auto after = AllTables();
  EXPECT_EQ(after, expected);
  // Guards against a comparison that would pass with nothing removed.
  EXPECT_LT(after.at("Nodes").size(), before.at("Nodes").size());
  EXPECT_EQ(CConfigurationObj::GetDesktopName(&database_, kSalesGuid), "");
  std::unique_ptr<CConfigurationObj> still = Restored(kept->GetId());
  EXPECT_EQ(TopNames(*still), TopNames(*kept));
  EXPECT_EQ(still->GetPolicies()->GetCount(), 2);

  // Nothing stored under that GUID any more: nothing to remove.
  by_guid.SetId(kUnassignedId);
  by_guid.Remove(&database_);
  EXPECT_EQ(AllTables(), after);
}

TEST_P(ConfigurationObjStoreTest, ReadOnlyStoresAndLocksHeldElsewhereChangeNothingAndSayWhy) {
  std::unique_ptr<CConfigurationObj> config = StoredConfiguration("Sales", kSalesGuid);
  const auto before = AllTables();
  {
    CTavDatabase read_only;
    // Opened with a last argument of 1, this second handle can restore. Save and Remove both
    // report kZdbReadOnly, and the revision in memory stays at 1.
    ASSERT_EQ(read_only.Open(StorePath().c_str(), 0, 1), 1);
    std::unique_ptr<CConfigurationObj> loaded = std::make_unique<CConfigurationObj>();
    loaded->Restore(&read_only, config->GetId());
    EXPECT_TRUE(loaded->IsValid());
    EXPECT_EQ(read_only.GetLastError(), kZdbOk);
    loaded->SetName("Changed");
    loaded->Save(&read_only);
    EXPECT_EQ(read_only.GetLastError(), kZdbReadOnly);
    EXPECT_EQ(loaded->GetRevision(), 1u);
    loaded->Remove(&read_only);
    EXPECT_EQ(read_only.GetLastError(), kZdbReadOnly);
  }
  EXPECT_EQ(AllTables(), before);

  // Another process holds the write lock: the lock's status, nothing written.
  test::ChildProgram holder("config_child", {"hold-write", StorePath(), "5000"});
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.ReadLine(), "locked");
  // A 100 ms timeout makes the save give up well inside the hold. It reports kZdbBusy, and the
  // revision stays at 1.
  ZDBSetLockTimeout(database_.GetHandle(), 100);
  config->m_Description = "changed";
  config->Save(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbBusy);
  EXPECT_EQ(config->GetRevision(), 1u);
  // Killing the child releases the lock, and Wait reaps the process before the final comparison.
  holder.Kill(SIGKILL);
  holder.Wait();
  EXPECT_EQ(AllTables(), before);
}

// Every TEST_P of the fixture runs once per backend from AllBackends, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, ConfigurationObjStoreTest, test::AllBackends(), test::BackendName);

}  // namespace
