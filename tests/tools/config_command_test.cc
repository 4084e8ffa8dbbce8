// tavctl config list, show, new and rm on a real store (a file, or a schema on the test server),
// run as the administrator runs them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "platform/inproc_server.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "support/sample_policies.h"
#include "support/temp_dir.h"
#include "tavobj/configuration_obj.h"

namespace {

// Fixed GUIDs give the two stored configurations a known identity, so the list lines and the
// desktop-name lookups after rm can be predicted exactly.
constexpr GUID kSalesGuid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr GUID kOfficeGuid = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};

// The revision date as tavctl shows it.
std::string DateText(const CConfigurationObj& config) {
  // The first byte is taken as years after 1900 and the next five as month, day, hour, minute and
  // second, in the order the format below prints them.
  const BYTE* date = config.GetRevisionDate();
  // 32 bytes hold the 19 characters of the printed date and its terminator; snprintf truncates
  // rather than overruns if a field prints wider.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", 1900 + date[0], date[1], date[2], date[3],
                date[4], date[5]);
  return text;
}

class ConfigCommandTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    // The base set up opens the store for the current backend; when it skips the test, nothing
    // below may run.
    ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);  // the child's platform layer lives here too
    // One application in the pool serves every item that Store builds, so each item's target is
    // this executable's path.
    application_ = bench::StoreApplication(&database_, "Editor", test::DataFile("exe/app32.exe").c_str());
  }
  // Unsetting keeps later tests in the same process from inheriting this test's root.
  void TearDown() override { ::unsetenv("TAVOBJ_ROOT"); }

  // A configuration of two groups of two items (one group holding a subgroup) and a policy.
  std::unique_ptr<CConfigurationObj> Store(const char* name, const GUID& guid) {
    // Per the show test, this yields Group 1 and Group 2 with Items 1 to 4, followed by the
    // Startup, Wrapup and Desktop groups.
    std::unique_ptr<CConfigurationObj> config = bench::BuildConfiguration(name, 4, 2, *application_);
    config->SetZelOid(guid);
    auto* inner = new CGroupObj("Inner", nullptr);
    // Inner becomes the third node of Group 1, after its two items, and is added before Append so
    // it is written with the rest of the tree.
    static_cast<CGroupObj*>(config->GetNodes()->GetHead())->AddNode(inner);
    // show prints this root as HKEY_CURRENT_USER and the value as REG_SZ of 12 bytes: the 11
    // characters of the file name plus a terminator.
    test::AddSamplePolicy(config.get(), 0x80000001, "Control Panel\\Desktop", "Wallpaper")->SetValue("stripes.bmp");
    // Append writes the whole tree as new rows and assigns the Ids that the tests then read back
    // from the objects.
    config->Append(&database_);
    EXPECT_EQ(database_.GetLastError(), kZdbOk);
    return config;
  }

  std::vector<std::string> Tavctl(const std::vector<std::string>& args, int* code) {
    // Every call runs a config verb, so callers pass only the verb and what follows it.
    std::vector<std::string> command = {"config"};
    command.insert(command.end(), args.begin(), args.end());
    return test::RunTavctl(command, code);
  }

  // The number of rows of each of the nine tables.
  std::map<std::string, size_t> RowCounts() {
    // Comparing two such maps tells whether a command added or removed a row in any of the nine
    // tables.
    std::map<std::string, size_t> counts;
    for (const char* table :
         {"Desktops", "Policies", "Rights", "Nodes", "Groups", "Items", "AppPool", "Links", "Targets"}) {
      counts[table] = AllRows(table).size();
    }
    return counts;
  }

  std::unique_ptr<CApplicationObj> application_;
};

TEST_P(ConfigCommandTest, ListShowsEachConfigurationWithItsIdGuidRevisionAndDate) {
  int code = -1;
  // An empty store prints only the count line and still exits 0.
  EXPECT_EQ(Tavctl({"list", "--store", StorePath()}, &code), std::vector<std::string>{"0 configurations"});
  EXPECT_EQ(code, 0);

  std::unique_ptr<CConfigurationObj> sales = Store("Sales", kSalesGuid);
  std::unique_ptr<CConfigurationObj> office = Store("Office", kOfficeGuid);
  // Saving again raises Sales to revision 2 while Office stays at 1, so the two lines differ in
  // the revision column.
  sales->Save(&database_);  // revision 2
  char sales_line[160], office_line[160];
  // Columns: the Id right-aligned in 8, the GUID text padded to 38, the revision in 8, the date
  // padded to 19, then the name, each separated by two spaces.
  std::snprintf(sales_line, sizeof sales_line, "%8u  %-38s  %8u  %-19s  %s", sales->GetId(),
                platform::ClassIdText(kSalesGuid).c_str(), 2u, DateText(*sales).c_str(), "Sales");
  // For Office only the columns up to and including the revision, and the name at the end, are
  // compared; its date is left unchecked.
  std::snprintf(office_line, sizeof office_line, "%8u  %s  %8u  ", office->GetId(),
                platform::ClassIdText(kOfficeGuid).c_str(), 1u);

  std::vector<std::string> lines = Tavctl({"list", "--store", StorePath()}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "      Id  GUID                                    Revision  Date                 Name");
  EXPECT_EQ(lines[1], sales_line);  // in the order of the Ids
  EXPECT_EQ(lines[2].substr(0, std::strlen(office_line)), office_line);
  // Eight characters are the two separating spaces plus "Office".
  EXPECT_EQ(lines[2].substr(lines[2].size() - 8), "  Office");
  EXPECT_EQ(lines[3], "2 configurations");
}

TEST_P(ConfigCommandTest, ShowPrintsOneConfigurationsTreeFoundByIdOrName) {
  std::unique_ptr<CConfigurationObj> sales = Store("Sales", kSalesGuid);
  Store("Office", kOfficeGuid);
  CObList* top = sales->GetNodes();
  auto* group1 = static_cast<CGroupObj*>(top->GetHead());
  // FindIndex turns the zero-based index into a list position and GetAt fetches that node; its Id
  // is returned as text.
  auto id = [](CObList* list, int at) {
    return std::to_string(static_cast<CBrowsableObj*>(list->GetAt(list->FindIndex(at)))->GetId());
  };
  const std::string target = test::DataFile("exe/app32.exe");
  // Items print their target one level deeper, an empty group such as Inner prints nothing below
  // it, and the policy line comes after every group.
  const std::vector<std::string> expected = {
      "configuration " + std::to_string(sales->GetId()) + " Sales",
      "  guid      " + platform::ClassIdText(kSalesGuid),
      "  revision  1 of " + DateText(*sales),
      "  active no, roaming users yes, local data yes",
      "  group " + id(top, 0) + " Group 1",
      "    item " + id(group1->GetNodes(), 0) + " Item 1",
      "      target " + target,
      "    item " + id(group1->GetNodes(), 1) + " Item 2",
      "      target " + target,
      "    group " + id(group1->GetNodes(), 2) + " Inner",
      "  group " + id(top, 1) + " Group 2",
      "    item " + id(static_cast<CGroupObj*>(top->GetAt(top->FindIndex(1)))->GetNodes(), 0) + " Item 3",
      "      target " + target,
      "    item " + id(static_cast<CGroupObj*>(top->GetAt(top->FindIndex(1)))->GetNodes(), 1) + " Item 4",
      "      target " + target,
      "  group " + id(top, 2) + " Startup",
      "  group " + id(top, 3) + " Wrapup",
      "  group " + id(top, 4) + " Desktop",
      "  policy " + std::to_string(static_cast<CBrowsableObj*>(sales->GetPolicies()->GetHead())->GetId()) +
          ": HKEY_CURRENT_USER\\Control Panel\\Desktop value 'Wallpaper' REG_SZ, 12 bytes",
  };
  // The Id and a name in different case must give the identical tree, so name lookup ignores case.
  for (const std::string& which : {std::to_string(sales->GetId()), std::string("sALES")}) {
    int code = -1;
    EXPECT_EQ(Tavctl({"show", "--store", StorePath(), which}, &code), expected) << which;
    EXPECT_EQ(code, 0);
  }
}

TEST_P(ConfigCommandTest, NewStoresAConfigurationWithItsDefaultGroupsUnderANameNotTaken) {
  int code = -1;
  std::vector<std::string> lines = Tavctl({"new", "--store", StorePath(), "Sales"}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 1u);
  // "configuration " is 14 characters, so the Id runs from index 14 to the next space.
  const std::string id = lines[0].substr(14, lines[0].find(' ', 14) - 14);  // "configuration <id> {GUID} Sales"
  CConfigurationObj stored;
  // The store is read back through the library to check what the child program wrote.
  stored.Restore(&database_, static_cast<DWORD>(std::stoul(id)));
  ASSERT_TRUE(stored.IsValid());
  EXPECT_EQ(lines[0], "configuration " + id + " " + platform::ClassIdText(stored.GetZelOid()) + " Sales");
  EXPECT_NE(stored.GetZelOid(), GUID_NULL);
  EXPECT_EQ(stored.GetRevision(), 1u);
  // A new configuration holds just its three default groups.
  ASSERT_EQ(stored.GetNodes()->GetCount(), 3);
  for (CGroupObj* group : {stored.GetStartup(), stored.GetWrapup(), stored.GetDesktop()}) {
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsValid());  // stored, not made again by the restore
  }

  // The counts are taken before the second new, so a refused new must leave every table as it was.
  const std::map<std::string, size_t> before = RowCounts();
  Tavctl({"new", "--store", StorePath(), "SALES"}, &code);  // names are told apart without regard to case
  EXPECT_EQ(code, 1);
  EXPECT_EQ(RowCounts(), before);
}

TEST_P(ConfigCommandTest, RmRemovesEveryRowOfTheConfigurationAndNothingElse) {
  Store("Office", kOfficeGuid);
  // Counts with Office alone; after rm of Sales they must match exactly, which shows every Sales
  // row is gone and no Office row is touched.
  const std::map<std::string, size_t> office_only = RowCounts();
  std::unique_ptr<CConfigurationObj> sales = Store("Sales", kSalesGuid);
  int code = -1;
  EXPECT_EQ(Tavctl({"rm", "--store", StorePath(), "sales"}, &code),
            std::vector<std::string>{"removed configuration " + std::to_string(sales->GetId())});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RowCounts(), office_only);
  // Once Sales is removed its GUID no longer resolves to a desktop name, while Office's still
  // does.
  EXPECT_EQ(CConfigurationObj::GetDesktopName(&database_, kSalesGuid), "");
  EXPECT_EQ(CConfigurationObj::GetDesktopName(&database_, kOfficeGuid), "Office");

  // A second removal by the now-unused Id fails with 1 and removes nothing more.
  Tavctl({"rm", "--store", StorePath(), std::to_string(sales->GetId())}, &code);  // no longer there
  EXPECT_EQ(code, 1);
  EXPECT_EQ(RowCounts(), office_only);
}

TEST_P(ConfigCommandTest, UsageErrorsAndFailuresAreToldApartAndChangeNothing) {
  Store("Sales", kSalesGuid);
  // This file is never created; the checks at the end show that no command created it.
  const std::string missing = root_.File("missing.tav");
  const std::string text = root_.WriteFile("notes.txt", "just text\n");
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // Exit 2 marks a malformed command line: no verb, an unknown verb, an option without its value,
  // an unknown option, an extra argument, or a missing or empty name; exit 1 marks a failure while
  // running: a store that is absent or not a store, or a name or Id not found.
  const Case cases[] = {
      {{}, 2},
      {{"frob", "--store", StorePath()}, 2},
      {{"list", "--store"}, 2},
      {{"list", "--json=yes"}, 2},
      {{"list", "--frob"}, 2},
      {{"list", "--store", StorePath(), "extra"}, 2},
      {{"show", "--store", StorePath()}, 2},
      {{"new", "--store", StorePath()}, 2},
      {{"new", "--store", StorePath(), ""}, 2},
      {{"rm", "--store", StorePath()}, 2},
      {{"list"}, 1},  // the default store, DESKTOPS.TAV in the platform root, is not there
      {{"show", "--store", StorePath(), "Nobody"}, 1},
      {{"rm", "--store", StorePath(), "4242"}, 1},
      {{"list", "--store", missing}, 1},
      {{"rm", "--store", missing, "Sales"}, 1},
      {{"list", "--store", text}, 1},
      {{"new", "--store", text, "Sales"}, 1},
  };
  // Taken after the Sales row exists, so every case is checked against a store that has something
  // to lose.
  const std::map<std::string, size_t> before = RowCounts();
  for (const Case& c : cases) {
    int code = -1;
    Tavctl(c.args, &code);
    EXPECT_EQ(code, c.code) << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(RowCounts(), before);
  EXPECT_FALSE(std::filesystem::exists(missing));  // a store to read or change is never made
  // The text file must keep its exact contents after list and new were pointed at it.
  EXPECT_EQ(test::TempDir::ReadFile(text), "just text\n");
}

// Each test runs once per backend given by AllBackends, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, ConfigCommandTest, test::AllBackends(), test::BackendName);

}  // namespace
