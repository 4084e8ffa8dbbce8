// tavctl as the administrator's console, run as a real program over a real store: every command's
// help, the editing verbs (saved whole through the library), naming by Id and by path with the
// resolver's errors, --json listings parsed back, and the default store.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "support/sample_policies.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/registry.h"
#include "tavobj/policy_obj.h"
#include "tavobj/target_obj.h"

namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

// The lines of `lines` that start with `prefix`.
Lines Starting(const Lines& lines, const std::string& prefix) {
  // rfind from position 0 matches the prefix only at the start of a line; an empty prefix matches
  // every line.
  Lines found;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// Returns the first direct child whose name equals name exactly, or nullptr; a parent with no node
// list also gives nullptr, since the loop starts from a null position.
CBrowsableObj* Child(CBrowsableObj* parent, const char* name) {
  CObList* nodes = parent->GetNodes();
  for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
    // GetNext returns the node at position and moves position on, reaching null after the last
    // node.
    auto* node = static_cast<CBrowsableObj*>(nodes->GetNext(position));
    if (node->GetName() == name) return node;
  }
  return nullptr;
}

// Names in list order; a null list gives an empty vector, which lets tests compare node lists of
// objects that have none.
Lines Names(CObList* list) {
  Lines names;
  for (POSITION position = list ? list->GetHeadPosition() : nullptr; position;) {
    names.push_back(static_cast<CBrowsableObj*>(list->GetNext(position))->GetName().str());
  }
  return names;
}

TEST(ConsoleHelpTest, EveryCommandHasHelpWithUsageAndAnExample) {
  int code = -1;
  // The help listing is the source of the command names, so every command it lists is checked
  // below.
  const Lines list = test::RunTavctl({"help"}, &code);
  ASSERT_EQ(code, 0);
  // Only lines indented by two spaces are command entries; headings and other text are skipped.
  const Lines commands = Starting(list, "  ");
  // A floor of 20 keeps the loop from passing vacuously if the listing's format changes and no
  // line matches.
  ASSERT_GE(commands.size(), 20u);
  for (const std::string& line : commands) {
    // The command name is the text from column 2 up to the next space.
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    SCOPED_TRACE(name);
    // Both "name --help" and "help name" must print the same kind of page.
    for (const Lines& args : {Lines{name, "--help"}, Lines{"help", name}}) {
      const Lines help = test::RunTavctl(args, &code, true);
      EXPECT_EQ(code, 0);
      ASSERT_FALSE(help.empty());
      // The first line must begin with "tavctl name: ", the form that error lines also use.
      EXPECT_EQ(help[0].rfind("tavctl " + name + ": ", 0), 0u) << help[0];
      EXPECT_FALSE(Starting(help, "usage: tavctl " + name).empty());
      EXPECT_TRUE(test::HasLine(help, "examples:"));
      // Example lines are indented and start with the full command, so they can be copied as they
      // stand.
      EXPECT_FALSE(Starting(help, "  tavctl " + name).empty());
    }
  }
  // An unknown command or none at all is a usage error.
  test::RunTavctl({"frobnicate"}, &code);
  // An unknown command, no command at all, and help for an unknown command all exit 2, the
  // usage-error code.
  EXPECT_EQ(code, 2);
  test::RunTavctl({}, &code);
  EXPECT_EQ(code, 2);
  test::RunTavctl({"help", "frobnicate"}, &code);
  EXPECT_EQ(code, 2);
}

class ConsoleTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    ModelStoreTest::SetUp();
    // A skipped backend returns before the environment or the platform settings are written.
    if (IsSkipped()) return;
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);
    // The platform settings name the store, so that the commands below need no --store.
    WritePlatformConfig("[Suite]\nStore=" + StorePath() + "\n");
  }
  // Unsetting keeps later tests from resolving their platform settings under this test's root.
  void TearDown() override { ::unsetenv("TAVOBJ_ROOT"); }

  // tavctl's output and errors, and its exit code in *code.
  Lines Tavctl(const Lines& args, int* code) { return test::RunTavctl(args, code, true); }

  // The lines a successful listing printed, each parsed as one JSON object.
  std::vector<json> JsonLines(const Lines& args) {
    int code = -1;
    // Unlike Tavctl, this call does not pass true, so only the lines of the listing itself are
    // parsed.
    const Lines lines = test::RunTavctl(args, &code);
    EXPECT_EQ(code, 0) << ::testing::PrintToString(args);
    std::vector<json> objects;
    for (const std::string& line : lines) {
      // With exceptions disabled, bad input yields a discarded value rather than a throw, so the
      // is_object check fails for that line and the loop goes on.
      json object = json::parse(line, nullptr, false);
      EXPECT_TRUE(object.is_object()) << line;
      objects.push_back(object);
    }
    return objects;
  }

  std::unique_ptr<CConfigurationObj> Restored(DWORD id) {
    // A fresh object restored from the store shows what tavctl wrote, independent of any object
    // held in memory.
    auto config = std::make_unique<CConfigurationObj>();
    config->Restore(&database_, id);
    EXPECT_TRUE(config->IsValid());
    return config;
  }

  // Sales: groups Office (items Editor and Editor, a recipient alice) and Tools; a policy.
  std::unique_ptr<CConfigurationObj> StoreSales() {
    // Both items are made from this application and carry its name, so Office holds two items
    // named Editor; the ambiguity case in the naming test relies on this.
    application_ = bench::StoreApplication(&database_, "Editor", "/usr/bin/env");
    auto config = std::make_unique<CConfigurationObj>();
    config->SetName("Sales");
    auto* office = new CGroupObj("Office", nullptr);
    config->AddNode(office);
    for (int n = 0; n < 2; ++n) office->AddNode(new CItemObj(*application_, 1));
    auto* alice = new CNetworkObj("alice", nullptr);
    // The JSON listing reports this type as "user".
    alice->m_Type = CNetworkObj::kUser;
    office->AddRecipient(alice);
    // Tools stays empty; the listings and the launch case use it as a group with no items.
    config->AddNode(new CGroupObj("Tools", nullptr));
    test::AddSamplePolicy(config.get(), 0x80000001, "Control Panel\\Desktop", "Wallpaper")->SetValue("stripes.bmp");
    config->Append(&database_);
    EXPECT_EQ(database_.GetLastError(), kZdbOk);
    return config;
  }

  std::unique_ptr<CApplicationObj> application_;
};

TEST_P(ConsoleTest, EditingVerbsBuildAConfigurationThatTheLibraryReadsBack) {
  int code = -1;
  const Lines made = Tavctl({"config", "new", "North"}, &code);
  ASSERT_EQ(code, 0) << ::testing::PrintToString(made);
  // stoul stops at the space after the digits, so it reads just the Id from index 14.
  const DWORD id = static_cast<DWORD>(std::stoul(made[0].substr(14)));  // "configuration <id> {GUID} North"
  // The steps depend on their order: the lower-case "North/office" still reaches Office; Tools
  // starts inside Office and is later moved to the top level; Env is set, renamed and moved into
  // Desktop; the item added without --name takes its name from its program.
  const Lines steps[] = {
      {"group", "add", "North", "Office"},
      {"group", "add", "North/office", "Tools"},
      {"item", "add", "North/Office", "/usr/bin/env -i", "--name", "Env"},
      {"item", "add", "North/Office/Tools", "/usr/bin/env"},
      {"item", "set", "North/Office/Env", "--arguments", "-u HOME", "--start-in", "/tmp", "--description", "plain"},
      {"item", "rename", "North/Office/Env", "Environment"},
      {"item", "move", "North/Office/Environment", "North/Desktop"},
      {"group", "rename", "North/Office", "Back Office"},
      {"group", "move", "North/Back Office/Tools", "North"},
      {"recipient", "add", "North", "carol"},
      {"recipient", "add", "North/Back Office", "alice"},
      {"recipient", "add", "North/Desktop/Environment", "staff", "--type", "group", "--server", "FS1", "--site", "Hq"},
      {"policy", "add", "North", "--key", "HKCU\\Control Panel\\Desktop", "--value", "Wallpaper", "stripes.bmp"},
      {"policy", "add", "North", "--key", "HKCU\\Control Panel\\Desktop", "--value", "Saver", "--type", "dword", "1"},
      {"config", "set", "North", "--active", "yes", "--roaming", "no"},
  };
  for (const Lines& step : steps) {
    // A failing step prints what tavctl said, so the first broken verb can be seen.
    const Lines said = Tavctl(step, &code);
    EXPECT_EQ(code, 0) << ::testing::PrintToString(step) << ::testing::PrintToString(said);
  }

  std::unique_ptr<CConfigurationObj> north = Restored(id);
  EXPECT_TRUE(north->IsActive());
  EXPECT_FALSE(north->IsRoaming());
  // The default groups come first, then Back Office, then Tools, which the move placed last.
  EXPECT_EQ(Names(north->GetNodes()), (Lines{"Startup", "Wrapup", "Desktop", "Back Office", "Tools"}));
  EXPECT_EQ(Names(north->GetRights()), Lines{"carol"});
  auto* back_office = Child(north.get(), "Back Office");
  ASSERT_NE(back_office, nullptr);
  // Back Office ends empty because both Environment and Tools were moved out of it.
  EXPECT_TRUE(back_office->GetNodes()->IsEmpty());
  EXPECT_EQ(Names(back_office->GetRights()), Lines{"alice"});
  auto* tools = Child(north.get(), "Tools");
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(Names(tools->GetNodes()), Lines{"Env"});  // named after its program
  auto* environment = static_cast<CItemObj*>(Child(north->GetDesktop(), "Environment"));
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(environment->m_Arguments, "-u HOME");
  EXPECT_EQ(environment->m_StartupFolder, "/tmp");
  EXPECT_EQ(environment->m_Description, "plain");
  // The target holds only the program path; the arguments were replaced separately by item set.
  ASSERT_EQ(environment->GetTargets()->GetCount(), 1);
  EXPECT_EQ(static_cast<CTargetObj*>(environment->GetTargets()->GetHead())->GetName(), "/usr/bin/env");
  ASSERT_EQ(environment->GetRights()->GetCount(), 1);
  auto* staff = static_cast<CNetworkObj*>(environment->GetRights()->GetHead());
  EXPECT_EQ(staff->GetName(), "staff");
  EXPECT_EQ(staff->m_Type, CNetworkObj::kGroup);
  EXPECT_EQ(staff->m_Server, "FS1");
  EXPECT_EQ(staff->m_Site, "Hq");
  ASSERT_EQ(north->GetPolicies()->GetCount(), 2);
  // The tail is the second policy added, the one given --type dword.
  auto* saver = static_cast<CPolicyObj*>(north->GetPolicies()->GetTail());
  EXPECT_EQ(saver->m_ValueName, "Saver");
  EXPECT_EQ(saver->m_ValueType, static_cast<DWORD>(REG_DWORD));

  // What the editing verbs refuse changes nothing.
  const Lines refused[] = {
      {"group", "rm", "North/Desktop"},                             // a default group
      {"group", "rename", "North/Startup", "Boot"},                 // keeps its name
      {"group", "move", "North/Back Office", "North/Back Office"},  // into itself
      {"group", "add", "North", "A/B"},                             // a path could not reach it
      {"group", "rm", "North/Desktop/Environment"},                 // an item, not a group
      {"recipient", "rm", "North/Back Office", "bob"},
      {"policy", "rm", "North", "Nothing"},
  };
  // Taken before the refused commands, so any change to the Nodes table by any of them shows.
  const std::vector<test::Row> nodes_before = AllRows("Nodes");
  for (const Lines& step : refused) {
    const Lines said = Tavctl(step, &code);
    EXPECT_NE(code, 0) << ::testing::PrintToString(step);
    // Each refusal prints an error line prefixed with the command's own name.
    EXPECT_FALSE(Starting(said, "tavctl " + step[0] + ": ").empty()) << ::testing::PrintToString(said);
  }
  EXPECT_EQ(AllRows("Nodes"), nodes_before);
  // Removing a default group must fail with exactly 1, not with the usage code.
  Tavctl({"group", "rm", "North/Desktop"}, &code);
  EXPECT_EQ(code, 1);
  // Without --recursive, a group that holds an item is refused.
  Tavctl({"group", "rm", "North/Tools"}, &code);  // holds an item
  EXPECT_EQ(code, 1);

  // Taking it all apart leaves the default groups alone.
  for (const Lines& step : {Lines{"group", "rm", "--recursive", "North/Tools"},
                            Lines{"group", "rm", "North/Back Office"}, Lines{"item", "rm", "North/Desktop/Environment"},
                            Lines{"policy", "rm", "North", "saver"}, Lines{"policy", "rm", "North", "Wallpaper"}}) {
    // "saver" in lower case removes the Saver policy, so policy names are matched without regard
    // to case.
    Tavctl(step, &code);
    EXPECT_EQ(code, 0) << ::testing::PrintToString(step);
  }
  north = Restored(id);
  EXPECT_EQ(Names(north->GetNodes()), (Lines{"Startup", "Wrapup", "Desktop"}));
  EXPECT_TRUE(north->GetDesktop()->GetNodes()->IsEmpty());
  EXPECT_TRUE(north->GetPolicies()->IsEmpty());
  EXPECT_EQ(Names(north->GetRights()), Lines{"carol"});
  // One Rights row remains, the configuration's own recipient; removing Back Office and
  // Environment took their recipients with them.
  EXPECT_EQ(AllRows("Rights").size(), 1u);
  // The recursive removal of Tools took its item, and Environment was removed directly, so no item
  // row is left.
  EXPECT_EQ(AllRows("Items").size(), 0u);
}

TEST_P(ConsoleTest, ThingsAreNamedByIdOrPathAndWrongNamesAreToldExactly) {
  std::unique_ptr<CConfigurationObj> sales = StoreSales();
  auto* office = Child(sales.get(), "Office");
  // Head and tail of Office are the two items both named Editor; only their Ids tell them apart.
  const auto* first = static_cast<CBrowsableObj*>(office->GetNodes()->GetHead());
  const auto* second = static_cast<CBrowsableObj*>(office->GetNodes()->GetTail());
  const std::string first_id = std::to_string(first->GetId()), second_id = std::to_string(second->GetId());
  // A configuration whose name is the Id of Sales.
  const std::string sales_id = std::to_string(sales->GetId());
  // This configuration is named with the text of Sales's Id, so that text names two things and
  // config show must reject it as ambiguous.
  CConfigurationObj numbered;
  numbered.SetName(sales_id.c_str());
  numbered.Append(&database_);
  ASSERT_EQ(database_.GetLastError(), kZdbOk);

  struct Case {
    Lines args;
    int code;
    std::string error;  // the first line of standard error, when it fails
  };
  // Failures exit 1 with an exact message naming what was wanted and what was found; the last four
  // cases must succeed, including an Id given alone, an Id as a step below its configuration, and
  // a configuration's Id that is also the Id of a node row.
  const Case cases[] = {
      {{"item", "list", "Nobody"}, 1, "tavctl item: no configuration with the Id or name 'Nobody'"},
      {{"item", "list", "sales/Nowhere"}, 1, "tavctl item: no group or item 'Nowhere' in Sales"},
      {{"item", "list", "Sales//Office"},
       1,
       "tavctl item: 'Sales//Office' is not a path of names (Sales/Office/Editor)"},
      {{"item", "rename", "Sales/Office/editor", "X"},
       1,
       "tavctl item: 'editor' is ambiguous in Sales/Office: item " + first_id + " (Sales/Office/Editor), item " +
           second_id + " (Sales/Office/Editor); name one by its Id"},
      {{"item", "rm", "Sales/Office"}, 1, "tavctl item: Sales/Office is a group; an item is wanted here"},
      {{"group", "add", "Sales/Office/" + first_id, "G"},
       1,
       "tavctl group: Sales/Office/Editor is an item; a configuration or a group is wanted here"},
      {{"config", "show", sales_id},
       1,
       "tavctl config: '" + sales_id +
           "' is ambiguous: the Id of the configuration Sales and the name of the "
           "configuration " +
           std::to_string(numbered.GetId())},
      {{"item", "list", "NoBody/Office"}, 1, "tavctl item: no configuration with the Id or name 'NoBody'"},
      {{"launch", "Sales/Tools"}, 1, "tavctl launch: Sales/Tools is a group; an item is wanted here"},
      // By Id: store-wide alone, or as a step below its configuration.
      {{"item", "rename", first_id, "Writer"}, 0, ""},
      {{"item", "rename", "Sales/" + second_id, "Reader"}, 0, ""},
      {{"recipient", "list", "Sales/Office"}, 0, ""},
      // A configuration's Id names it, though its recipients' node row has the same Id.
      {{"recipient", "add", std::to_string(numbered.GetId()), "bob"}, 0, ""},
  };
  for (const Case& c : cases) {
    int code = -1;
    const Lines lines = Tavctl(c.args, &code);
    EXPECT_EQ(code, c.code) << ::testing::PrintToString(c.args) << ::testing::PrintToString(lines);
    // Only failing cases carry an error; it must appear as one whole line of the output.
    if (!c.error.empty()) {
      EXPECT_TRUE(test::HasLine(lines, c.error)) << ::testing::PrintToString(lines);
    }
  }
  // Reading back shows that both renames by Id reached the store, in list order.
  std::unique_ptr<CConfigurationObj> renamed = Restored(sales->GetId());
  EXPECT_EQ(Names(Child(renamed.get(), "Office")->GetNodes()), (Lines{"Writer", "Reader"}));
  // The recipient was added to the configuration named by its Id, not to a node row sharing that
  // Id.
  EXPECT_EQ(Names(Restored(numbered.GetId())->GetRights()), Lines{"bob"});
}

TEST_P(ConsoleTest, JsonListingsPrintOneObjectPerLineThatParsesBack) {
  std::unique_ptr<CConfigurationObj> sales = StoreSales();
  // The restored copy supplies the node Ids as stored, used to check the parent field below.
  std::unique_ptr<CConfigurationObj> restored = Restored(sales->GetId());

  std::vector<json> configs = JsonLines({"config", "list", "--json"});
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0]["kind"], "configuration");
  EXPECT_EQ(configs[0]["id"], sales->GetId());
  EXPECT_EQ(configs[0]["name"], "Sales");
  EXPECT_EQ(configs[0]["revision"], 1);
  EXPECT_TRUE(configs[0]["date"].is_string());
  // The GUID text is 38 characters, the same width the plain listing pads it to.
  EXPECT_EQ(configs[0]["guid"].get<std::string>().size(), 38u);

  // show: the configuration, its groups and items in tree order, its policies.
  std::vector<json> shown = JsonLines({"config", "show", "--json", "Sales"});
  Lines kinds_and_paths;
  for (const json& object : shown) {
    // Each object is labelled by its path when it has one, else its name, else nothing; the policy
    // has neither, which gives "policy ".
    kinds_and_paths.push_back(object["kind"].get<std::string>() + " " + object.value("path", object.value("name", "")));
  }
  // In JSON the groups added by the caller come before the three default groups.
  EXPECT_EQ(kinds_and_paths, (Lines{"configuration Sales", "group Sales/Office", "item Sales/Office/Editor",
                                    "item Sales/Office/Editor", "group Sales/Tools", "group Sales/Startup",
                                    "group Sales/Wrapup", "group Sales/Desktop", "policy "}));
  const json& item = shown[2];
  // An item's parent field holds the Id of the group that contains it.
  EXPECT_EQ(item["parent"], Child(restored.get(), "Office")->GetId());
  ASSERT_EQ(item["targets"].size(), 1u);
  EXPECT_EQ(item["targets"][0]["commandLine"], "/usr/bin/env");
  // Index 5 is Startup, the first default group.
  EXPECT_EQ(shown[5]["defaultGroup"], true);
  const json& policy = shown.back();
  EXPECT_EQ(policy["key"], "HKEY_CURRENT_USER");
  EXPECT_EQ(policy["subKey"], "Control Panel\\Desktop");
  EXPECT_EQ(policy["type"], "REG_SZ");
  EXPECT_EQ(policy["value"], "stripes.bmp");
  EXPECT_EQ(policy["config"], sales->GetId());

  // Five groups: Office, Tools and the three default groups.
  EXPECT_EQ(JsonLines({"group", "list", "--json", "Sales"}).size(), 5u);
  std::vector<json> items = JsonLines({"item", "list", "--json", "Sales/Office"});
  ASSERT_EQ(items.size(), 2u);
  // The second item listed alone must equal the same item in show, field for field.
  EXPECT_EQ(items[1], shown[3]);  // the same object in every listing
  std::vector<json> recipients = JsonLines({"recipient", "list", "--json", "Sales"});
  ASSERT_EQ(recipients.size(), 1u);
  EXPECT_EQ(recipients[0]["name"], "alice");
  EXPECT_EQ(recipients[0]["type"], "user");
  EXPECT_EQ(recipients[0]["path"], "Sales/Office");
  // Listing the policies alone gives exactly the object that show printed.
  EXPECT_EQ(JsonLines({"policy", "list", "--json", "Sales"}), std::vector<json>{policy});
  std::vector<json> pool = JsonLines({"pool", "list", "--json"});
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0]["kind"], "application");
  EXPECT_EQ(pool[0]["name"], "Editor");
  EXPECT_EQ(pool[0]["targets"][0]["commandLine"], "/usr/bin/env");

  // A failed launch is an event.
  int code = -1;
  // The exit code is not checked; only the event the failed launch records matters here.
  test::RunTavctl({"execute", "/no/such/program"}, &code);
  std::vector<json> events = JsonLines({"events", "--json"});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["kind"], "event");
  EXPECT_EQ(events[0]["type"], "alert");
  EXPECT_NE(events[0]["text"].get<std::string>().find("/no/such/program"), std::string::npos);

  // A text that is not UTF-8 still gives a line of valid JSON.
  std::unique_ptr<CConfigurationObj> odd = Restored(sales->GetId());
  // The bytes 0xff and 0xfe are not valid UTF-8 and are written through the library, bypassing
  // tavctl.
  Child(odd.get(), "Tools")->SetName("T\xff\xfe");
  odd->Save(&database_);
  ASSERT_EQ(database_.GetLastError(), kZdbOk);
  // Index 1 is Tools; each bad byte comes back as U+FFFD, encoded as EF BF BD, so the line still
  // parses as JSON.
  EXPECT_EQ(JsonLines({"group", "list", "--json", "Sales"})[1]["name"], "T\xef\xbf\xbd\xef\xbf\xbd");
}

// Each test runs once per backend given by AllBackends, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, ConsoleTest, test::AllBackends(), test::BackendName);

}  // namespace
