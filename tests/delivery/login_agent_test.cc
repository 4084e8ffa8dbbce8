// The login agent's choice of what applies to a user (recipients of configurations, groups and
// items), its steps over a real store, and the registry delivery's dry run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "components/smart_link.h"
#include "delivery/login_agent.h"
#include "delivery/start_menu_plan.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "support/registry_values.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/component.h"

namespace {

// The user every test here is judged against: account "ann", the groups "ann", "sales" and
// "Staff", and workstation "desk-7". The recipient cases below match against these three lists.
const delivery::AgentUser kAnn{"ann", {"ann", "sales", "Staff"}, "desk-7"};

// Makes a network object with the given name and type, hands it to `node` through AddRecipient,
// and returns the pointer so a caller can change it further.
CNetworkObj* AddRecipient(CBrowsableObj* node, WORD type, const char* name) {
  auto* recipient = new CNetworkObj(name, nullptr);
  recipient->m_Type = type;
  node->AddRecipient(recipient);
  return recipient;
}

// Users and groups match only on an exact name. A user recipient never matches a group name such
// as "sales". A workstation recipient matches without regard to case, so "DESK-7" names desk-7.
// Organisation, server and the unknown type 77 never name Ann, even when the name is hers.
TEST(RecipientTest, NamesTheUserByAccountGroupOrWorkstation) {
  struct Case {
    WORD type;
    const char* name;
    bool names_ann;
  } const cases[] = {
      {CNetworkObj::kUser, "ann", true},
      {CNetworkObj::kUser, "Ann", false},  // account names are compared as the host does, exactly
      {CNetworkObj::kUser, "bob", false},
      {CNetworkObj::kUser, "sales", false},  // a group's name on a user recipient
      {CNetworkObj::kGroup, "sales", true},
      {CNetworkObj::kGroup, "Staff", true},
      {CNetworkObj::kGroup, "staff", false},
      {CNetworkObj::kGroup, "ann", true},  // the user's own group
      {CNetworkObj::kWorkstation, "DESK-7", true},  // host names ignore case
      {CNetworkObj::kWorkstation, "desk-8", false},
      {CNetworkObj::kOrganisation, "ann", false},
      {CNetworkObj::kServer, "desk-7", false},
      {77, "ann", false},
  };
  // Each case builds its own recipient on the stack. The streamed type and name identify any case
  // that fails.
  for (const Case& c : cases) {
    CNetworkObj recipient(c.name, nullptr);
    recipient.m_Type = c.type;
    EXPECT_EQ(delivery::RecipientNamesUser(recipient, kAnn), c.names_ann) << c.type << " " << c.name;
  }
  // An empty workstation recipient against a user whose workstation is also empty is not a match.
  // Two empty names never count as naming the user.
  CNetworkObj workstation("", nullptr);
  workstation.m_Type = CNetworkObj::kWorkstation;
  EXPECT_FALSE(delivery::RecipientNamesUser(workstation, delivery::AgentUser{"ann", {}, ""}));
}

// Runs once per store backend. SetUp returns early for a skipped backend, leaving `application_`
// null. Otherwise it stores one application, and every configuration built here points its items
// at it.
class LoginAgentTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    application_ = bench::StoreApplication(&database_, "Echo", "/bin/echo");
  }

  // Appends a configuration named `name` of two groups of two items, with `recipients` on the
  // configuration itself; the Id it got.
  DWORD StoreConfiguration(const std::string& name, const std::vector<std::pair<WORD, const char*>>& recipients) {
    // `recipients` goes only on the configuration node. Its groups and items carry none.
    std::unique_ptr<CConfigurationObj> config = bench::BuildConfiguration(name, 4, 2, *application_);
    for (const auto& [type, who] : recipients) AddRecipient(config.get(), type, who);
    // The store error goes through EXPECT, not ASSERT. A failed append marks the test as failed
    // but still returns the object's Id.
    config->Append(&database_);
    EXPECT_EQ(database_.GetLastError(), kZdbOk);
    return config->GetId();
  }

  // Returns the Ids FindConfigurationsFor reports for `user`. The error text is printed only when
  // the call fails.
  std::vector<DWORD> Find(const delivery::AgentUser& user) {
    std::vector<DWORD> ids;
    std::string error;
    EXPECT_TRUE(delivery::FindConfigurationsFor(&database_, user, &ids, &error)) << error;
    return ids;
  }

  std::unique_ptr<CApplicationObj> application_;
};

// Ann is found through a user entry even when another user's entry comes first, through a group
// and through a workstation. A configuration with no recipients, or with Bob's alone, is not hers.
TEST_P(LoginAgentTest, FindsTheConfigurationsWhoseOwnRecipientsNameTheUser) {
  const DWORD for_ann = StoreConfiguration("For Ann", {{CNetworkObj::kUser, "bob"}, {CNetworkObj::kUser, "ann"}});
  StoreConfiguration("For nobody", {});
  StoreConfiguration("For Bob", {{CNetworkObj::kUser, "bob"}});
  const DWORD for_sales = StoreConfiguration("For Sales", {{CNetworkObj::kGroup, "sales"}});
  const DWORD for_desk = StoreConfiguration("For the desk", {{CNetworkObj::kWorkstation, "desk-7"}});
  // The Ids come back in the order the configurations were appended.
  EXPECT_EQ(Find(kAnn), (std::vector<DWORD>{for_ann, for_sales, for_desk}));
  // A user whom nothing names gets an empty list from a call that still succeeds.
  EXPECT_EQ(Find(delivery::AgentUser{"carl", {"carl"}, "desk-9"}), std::vector<DWORD>{});
}

// Six items in groups of two give three groups, "Item 1" to "Item 6" by the expected names. Group
// one names Ann's group "sales", so it stays. Group two names only bob, so it goes. Group three
// has no recipient of its own and stays, but its first item names bob. That leaves items 1, 2 and
// 6 under two groups.
TEST_P(LoginAgentTest, KeepsOnlyTheGroupsAndItemsForTheUser) {
  std::unique_ptr<CConfigurationObj> config = bench::BuildConfiguration("Mixed", 6, 2, *application_);
  CObList* groups = config->GetNodes();
  // Each GetNext returns the node at `position` and advances it. The three calls take the first
  // three groups in list order.
  POSITION position = groups->GetHeadPosition();
  auto* first = static_cast<CGroupObj*>(groups->GetNext(position));
  auto* second = static_cast<CGroupObj*>(groups->GetNext(position));
  auto* third = static_cast<CGroupObj*>(groups->GetNext(position));
  AddRecipient(first, CNetworkObj::kGroup, "sales");  // Ann's: kept, with its items
  AddRecipient(second, CNetworkObj::kUser, "bob");    // not Ann's: gone with its items
  POSITION in_third = third->GetNodes()->GetHeadPosition();
  // Only the first item of the third group gets bob. Item 5 is dropped and item 6, with no
  // recipients, is kept.
  AddRecipient(static_cast<CNodeObj*>(third->GetNodes()->GetNext(in_third)), CNetworkObj::kUser, "bob");
  delivery::KeepNodesFor(config.get(), kAnn);

  std::vector<std::string> names;
  bench::ForEachItem(config.get(), [&](CItemObj* item) { names.push_back(item->GetName().str()); });
  EXPECT_EQ(names, (std::vector<std::string>{"Item 1", "Item 2", "Item 6"}));
  EXPECT_EQ(config->GetNodes()->GetCount(), 2);
}

TEST_P(LoginAgentTest, NothingApplyingIsASuccessThatSaysSo) {
  StoreConfiguration("For Bob", {{CNetworkObj::kUser, "bob"}});
  std::vector<delivery::AgentStep> steps;
  delivery::AgentObserver observer;
  observer.step = [&](const delivery::AgentStep& step) { steps.push_back(step); };
  // Finding nothing is still a success. The observer sees a single "find" step and no later step.
  EXPECT_TRUE(delivery::RunLoginAgent(&database_, kAnn, false, observer));
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].step, "find");
  EXPECT_EQ(steps[0].text, "nothing applies to user 'ann'");
}

// The registry delivery's dry run tells what the delivery then writes, and writes nothing.
TEST_P(LoginAgentTest, RegistryDryRunTellsWhatTheDeliveryWritesAndChangesNothing) {
  // The class is registered and COM initialised before the configuration is built. CoUninitialize
  // at the end closes the pairing.
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  std::unique_ptr<CConfigurationObj> config = bench::BuildConfiguration("Menu", 2, 1, *application_, "Tools");
  // Something of the user's that the delivery changes: an old description of the first group.
  const std::string programs = "SOFTWARE\\Corvane\\PLX\\4.0\\Desktop Configuration\\Programs";
  // Seeding an old description gives the dry run an existing value to report as a change, not as a
  // new value.
  ASSERT_EQ(test::SetRegistryString(HKEY_CURRENT_USER, programs + "\\Group 1", nullptr, "537133056,old"),
            ERROR_SUCCESS);
  const test::PolicyHives before;

  std::vector<std::string> lines;
  std::string error;
  // PlanStartMenu hands each planned write to the callback as one text line.
  ASSERT_TRUE(delivery::PlanStartMenu(config.get(), [&](const std::string& line) { lines.push_back(line); }, &error))
      << error;
  EXPECT_EQ(test::PolicyHives(), before);
  const std::string key = "HKEY_CURRENT_USER\\" + programs;
  // An existing value is reported as "would change" with its old type. A missing key is reported
  // as "would create key", followed by "would set" for its default value.
  EXPECT_TRUE(
      test::HasLine(lines, "would change " + key + "\\Group 1 [(default)] to REG_SZ \"537133056,\" (was REG_SZ)"))
      << ::testing::PrintToString(lines);
  EXPECT_TRUE(test::HasLine(lines, "would create key " + key + "\\Group 2"));
  EXPECT_TRUE(test::HasLine(lines, "would set " + key + "\\Group 2 [(default)] REG_SZ \"537133056,\""));

  // The delivery itself makes exactly the keys the dry run named.
  config->PopulateStartMenu(nullptr);
  // The real delivery replaces "537133056,old" with exactly the value the dry run named.
  EXPECT_EQ(test::GetRegistryString(HKEY_CURRENT_USER, programs + "\\Group 1", nullptr), "537133056,");
  const test::RegistrySnapshot after = test::SnapshotRegistry(HKEY_CURRENT_USER);
  size_t new_keys = 0;
  // Snapshot paths ending in a backslash are keys. Keys absent from the earlier user snapshot are
  // the ones the delivery created.
  for (const auto& [path, value] : after) new_keys += !before.user.count(path) && path.back() == '\\';
  size_t created = 0;
  // `rfind(prefix, 0) == 0` is a starts-with test. The count of planned creations must equal the
  // keys actually created.
  for (const std::string& line : lines) created += line.rfind("would create key ", 0) == 0;
  EXPECT_EQ(created, new_keys);
  CoUninitialize();
}

// Instantiates every LoginAgentTest once for each backend AllBackends lists, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, LoginAgentTest, test::AllBackends(), test::BackendName);

}  // namespace
