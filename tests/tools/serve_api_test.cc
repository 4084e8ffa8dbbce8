// tavctl serve as its clients meet it: a real server process on a free loopback port over a real
// store (a file, or a schema on the test server), asked through a real HTTP client.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "support/sample_policies.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/registry.h"
#include "tavobj/policy_obj.h"

namespace {

using nlohmann::json;

constexpr char kTavctl[] = "../tools/tavctl/tavctl";

// A running `tavctl serve`, stopped (killed) when the object goes.
class ServeProcess {
 public:
  explicit ServeProcess(const std::vector<std::string>& args) : child_(kTavctl, Arguments(args), true) {
    // "tavctl serve: http://127.0.0.1:PORT/#token=TOKEN"
    first_line_ = child_.ReadLine();
    const std::string prefix = "tavctl serve: http://127.0.0.1:";
    if (first_line_.rfind(prefix, 0) != 0) return;
    port_ = std::stoi(first_line_.substr(prefix.size()));
    const size_t token = first_line_.find("#token=");
    if (token != std::string::npos) token_ = first_line_.substr(token + 7);
  }

  bool started() const { return port_ > 0; }
  const std::string& first_line() const { return first_line_; }
  const std::string& token() const { return token_; }

  // A client of this server, sending `token` (none when empty) in the token header.
  std::unique_ptr<httplib::Client> Client(const std::string& token) const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    if (!token.empty()) client->set_default_headers({{"X-Tav-Token", token}});
    return client;
  }
  std::unique_ptr<httplib::Client> Client() const { return Client(token_); }

 private:
  static std::vector<std::string> Arguments(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"serve", "--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }

  test::ChildProgram child_;
  std::string first_line_;
  std::string token_;
  int port_ = 0;
};

json Body(const httplib::Result& result) {
  return result ? json::parse(result->body, nullptr, false) : json();
}

class ServeApiTest : public test::ModelStoreTest {
 protected:
  void SetUp() override {
    ModelStoreTest::SetUp();
    if (IsSkipped()) return;
    ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1);  // the server's platform layer lives here too
    application_ = bench::StoreApplication(&database_, "Editor", "/usr/bin/env");
    config_ = bench::BuildConfiguration("Sales", 3, 3, *application_);
    test::AddSamplePolicy(config_.get(), 0x80000001, "Control Panel\\Desktop", "Wallpaper")->SetValue("stripes.bmp");
    config_->Append(&database_);
    ASSERT_EQ(database_.GetLastError(), kZdbOk);
    id_ = config_->GetId();
    group_ = static_cast<CGroupObj*>(config_->GetNodes()->GetHead());
    item_ = static_cast<CNodeObj*>(group_->GetNodes()->GetHead());
  }
  void TearDown() override { ::unsetenv("TAVOBJ_ROOT"); }

  std::string ConfigPath(const std::string& rest) const { return "/api/configs/" + std::to_string(id_) + rest; }

  // The configuration as the store holds it now.
  std::unique_ptr<CConfigurationObj> Stored() {
    auto config = std::make_unique<CConfigurationObj>();
    config->Restore(&database_, id_);
    return config;
  }
  DWORD StoredRevision() { return Stored()->GetRevision(); }

  // POSTs a change with the revision the store holds now (unless the body gives one).
  httplib::Result Change(httplib::Client& client, const std::string& action, json body) {
    if (!body.contains("revision")) body["revision"] = StoredRevision();
    return client.Post(ConfigPath("/" + action).c_str(), body.dump(), "application/json");
  }

  std::unique_ptr<CApplicationObj> application_;
  std::unique_ptr<CConfigurationObj> config_;
  DWORD id_ = 0;
  CGroupObj* group_ = nullptr;
  CNodeObj* item_ = nullptr;
};

TEST_P(ServeApiTest, EveryApiRequestNeedsTheTokenInItsHeader) {
  ServeProcess server({"--store", StorePath()});
  ASSERT_TRUE(server.started()) << server.first_line();
  const std::string token = server.token();
  ASSERT_EQ(token.size(), 64u);

  struct Case {
    const char* what;
    std::string token_header;
    std::string path;
    httplib::Headers headers;
  };
  const std::vector<Case> cases = {
      {"no token", "", "/api/configs", {}},
      {"a wrong token", std::string(64, 'a'), "/api/configs", {}},
      {"the token cut short", token.substr(0, 63), "/api/configs", {}},
      {"the token in the query", "", "/api/configs?token=" + token, {}},
      {"the token in a cookie", "", "/api/configs", {{"Cookie", "X-Tav-Token=" + token}}},
      {"an unknown path without the token", "", "/api/nothing", {}},
  };
  for (const Case& c : cases) {
    httplib::Result result = server.Client(c.token_header)->Get(c.path.c_str(), c.headers);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, 401) << c.what;
    EXPECT_NE(Body(result).value("error", "").find("access token"), std::string::npos) << c.what;
  }

  httplib::Result listed = server.Client()->Get("/api/configs");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(Body(listed)["configurations"][0]["name"], "Sales");

  // The page itself holds nothing of the store; it runs only its own script.
  httplib::Result page = server.Client("")->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
  EXPECT_EQ(page->body.find("Sales"), std::string::npos);
}

TEST_P(ServeApiTest, ChangesNeedPostWithTheTokenHeader) {
  ServeProcess server({"--store", StorePath()});
  ASSERT_TRUE(server.started()) << server.first_line();
  const DWORD revision = StoredRevision();
  const std::string rename = ConfigPath("/rename");
  const json body = {{"revision", revision}, {"node", item_->GetId()}, {"name", "Changed"}};
  auto client = server.Client();

  httplib::Result by_get = client->Get(rename.c_str());
  ASSERT_TRUE(by_get);
  EXPECT_EQ(by_get->status, 405);
  EXPECT_NE(Body(by_get)["error"].get<std::string>().find("needs a POST"), std::string::npos);
  for (const char* method : {"PUT", "DELETE", "PATCH"}) {
    httplib::Request request;
    request.method = method;
    request.path = rename;
    request.body = body.dump();
    httplib::Result result = client->send(request);
    ASSERT_TRUE(result) << method;
    EXPECT_EQ(result->status, 405) << method;
  }
  auto no_header = server.Client("");
  httplib::Result in_query = no_header->Post((rename + "?token=" + server.token()).c_str(), body.dump(), "application/json");
  ASSERT_TRUE(in_query);
  EXPECT_EQ(in_query->status, 401);
  httplib::Result in_cookie =
      no_header->Post(rename.c_str(), {{"Cookie", "X-Tav-Token=" + server.token()}}, body.dump(), "application/json");
  ASSERT_TRUE(in_cookie);
  EXPECT_EQ(in_cookie->status, 401);
  EXPECT_EQ(StoredRevision(), revision);
  EXPECT_EQ(Stored()->Find(item_->GetId(), nullptr)->GetName(), "Item 1");

  httplib::Result posted = client->Post(rename.c_str(), body.dump(), "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200) << posted->body;
  EXPECT_EQ(Body(posted)["revision"], revision + 1);
  EXPECT_EQ(Stored()->Find(item_->GetId(), nullptr)->GetName(), "Changed");
}

TEST_P(ServeApiTest, ReadOnlyConsoleRefusesEveryChange) {
  ServeProcess server({"--store", StorePath(), "--read-only"});
  ASSERT_TRUE(server.started()) << server.first_line();
  const DWORD revision = StoredRevision();
  const std::vector<std::pair<std::string, json>> changes = {
      {"rename", {{"node", item_->GetId()}, {"name", "Changed"}}},
      {"add-group", {{"parent", id_}, {"name", "New"}}},
      {"add-item", {{"parent", id_}, {"commandLine", "/usr/bin/env"}}},
      {"remove", {{"node", item_->GetId()}}},
      {"move", {{"node", item_->GetId()}, {"position", 1}}},
      {"edit-policy", {{"policy", 1}, {"value", "dots.bmp"}}},
      {"add-recipient", {{"node", item_->GetId()}, {"name", "alice"}, {"type", "user"}}},
  };
  auto client = server.Client();
  for (const auto& [action, body] : changes) {
    httplib::Result result = Change(*client, action, body);
    ASSERT_TRUE(result) << action;
    EXPECT_EQ(result->status, 403) << action;
    EXPECT_NE(Body(result)["error"].get<std::string>().find("read-only"), std::string::npos) << action;
  }
  EXPECT_EQ(StoredRevision(), revision);
  EXPECT_EQ(AllRows("Nodes").size(), 8u);  // the configuration, its group, 3 items and 3 default groups
  httplib::Result tree = client->Get(ConfigPath("/tree").c_str());
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->status, 200);
  EXPECT_EQ(Body(client->Get("/api/info"))["readOnly"], true);
}

TEST_P(ServeApiTest, ASecondSaveOfTheSameRevisionIsRefusedAndTheFirstIsKept) {
  ServeProcess server({"--store", StorePath()});
  ASSERT_TRUE(server.started()) << server.first_line();
  auto first = server.Client();
  auto second = server.Client();
  const DWORD loaded = Body(first->Get(ConfigPath("/tree").c_str()))["revision"];
  ASSERT_EQ(Body(second->Get(ConfigPath("/tree").c_str()))["revision"], loaded);

  httplib::Result kept = Change(*first, "rename", {{"revision", loaded}, {"node", item_->GetId()}, {"name", "First"}});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->status, 200) << kept->body;
  httplib::Result refused =
      Change(*second, "rename", {{"revision", loaded}, {"node", item_->GetId()}, {"name", "Second"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 409);
  const std::string message = Body(refused)["error"];
  EXPECT_NE(message.find("changed by someone else"), std::string::npos) << message;
  EXPECT_NE(message.find("revision " + std::to_string(loaded + 1)), std::string::npos) << message;
  EXPECT_EQ(Stored()->Find(item_->GetId(), nullptr)->GetName(), "First");

  // Another process's change is caught the same way.
  const DWORD before_other = StoredRevision();
  std::unique_ptr<CConfigurationObj> other = Stored();
  other->Find(item_->GetId(), nullptr)->SetName("Other process");
  other->Save(&database_);
  ASSERT_EQ(database_.GetLastError(), kZdbOk);
  httplib::Result stale =
      Change(*first, "add-group", {{"revision", before_other}, {"parent", id_}, {"name", "Late"}});
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 409);
  std::unique_ptr<CConfigurationObj> stored = Stored();
  EXPECT_EQ(stored->Find(item_->GetId(), nullptr)->GetName(), "Other process");
  EXPECT_EQ(stored->Find("Late", nullptr), nullptr);
}

TEST_P(ServeApiTest, EditsAreSavedWholeAndShownInOrdinalOrder) {
  ServeProcess server({"--store", StorePath()});
  ASSERT_TRUE(server.started()) << server.first_line();
  auto client = server.Client();
  const DWORD group = group_->GetId();

  json added = Body(Change(*client, "add-item", {{"parent", group}, {"commandLine", "/usr/bin/env -i"}, {"name", "Env"}}));
  ASSERT_TRUE(added.contains("made")) << added;
  const DWORD env = added["made"];
  json made_group = Body(Change(*client, "add-group", {{"parent", group}, {"name", "Tools"}}));
  ASSERT_TRUE(made_group.contains("made")) << made_group;
  EXPECT_EQ(Change(*client, "move", {{"node", env}, {"position", 0}})->status, 200);
  EXPECT_EQ(Change(*client, "add-recipient", {{"node", env}, {"name", "alice"}, {"type", "user"}, {"server", "FS1"}})
                ->status,
            200);
  EXPECT_EQ(Change(*client, "remove", {{"node", made_group["made"]}})->status, 200);

  // The list and the tree show the group's children in ordinal order: Env first.
  json list = Body(client->Get(ConfigPath("/nodes/" + std::to_string(group) + "/list").c_str()));
  std::vector<std::string> names;
  for (const json& row : list["rows"]) names.push_back(row["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Env", "Item 1", "Item 2", "Item 3"}));
  json tree = Body(client->Get(ConfigPath("/tree").c_str()));
  const json& first_group = tree["tree"]["children"][0];
  EXPECT_EQ(first_group["name"], "Group 1");
  EXPECT_EQ(first_group["children"][0]["name"], "Env");
  EXPECT_EQ(first_group["children"][0]["kind"], "item");

  json details = Body(client->Get(ConfigPath("/nodes/" + std::to_string(env)).c_str()));
  EXPECT_EQ(details["node"]["arguments"], " -i");
  EXPECT_EQ(details["node"]["targets"][0]["commandLine"], "/usr/bin/env");
  EXPECT_EQ(details["recipients"][0]["name"], "alice");
  EXPECT_EQ(details["recipients"][0]["server"], "FS1");

  std::unique_ptr<CConfigurationObj> stored = Stored();
  auto* stored_env = static_cast<CNodeObj*>(stored->Find(env, nullptr));
  ASSERT_NE(stored_env, nullptr);
  EXPECT_EQ(stored_env->GetOrdinal(), 0);
  EXPECT_EQ(static_cast<CNodeObj*>(stored->Find(item_->GetId(), nullptr))->GetOrdinal(), 1);  // after Env
  EXPECT_EQ(stored_env->GetRights()->GetCount(), 1);
  EXPECT_EQ(stored->Find("Tools", nullptr), nullptr);
}

TEST_P(ServeApiTest, RequestsThatCannotBeDoneChangeNothing) {
  ServeProcess server({"--store", StorePath()});
  ASSERT_TRUE(server.started()) << server.first_line();
  auto client = server.Client();
  const DWORD revision = StoredRevision();
  CGroupObj* startup = config_->GetStartup();
  struct Case {
    std::string action;
    json body;
    int status;
  };
  const std::vector<Case> cases = {
      {"rename", {{"node", startup->GetId()}, {"name", "Mine"}}, 400},  // a default group keeps its name
      {"rename", {{"node", item_->GetId()}, {"name", ""}}, 400},
      {"rename", {{"node", 999999}, {"name", "X"}}, 404},
      {"rename", {{"node", "one"}, {"name", "X"}}, 400},
      {"remove", {{"node", startup->GetId()}}, 400},
      {"remove", {{"node", group_->GetId()}}, 400},  // holds items: only with "recursive"
      {"remove", {{"node", id_}}, 400},
      {"move", {{"node", item_->GetId()}, {"position", 7}}, 400},
      {"add-item", {{"parent", item_->GetId()}, {"commandLine", "/usr/bin/env"}}, 400},
      {"add-item", {{"parent", id_}, {"commandLine", ""}}, 400},
      {"edit-policy", {{"policy", 999}, {"value", "x"}}, 404},
      {"add-recipient", {{"node", id_}, {"name", "x"}, {"type", "planet"}}, 400},
      {"launch", {{"node", item_->GetId()}}, 404},
      {"rename", {{"revision", "new"}, {"node", item_->GetId()}, {"name", "X"}}, 400},
  };
  for (const Case& c : cases) {
    httplib::Result result = Change(*client, c.action, c.body);
    ASSERT_TRUE(result) << c.action << " " << c.body;
    EXPECT_EQ(result->status, c.status) << c.action << " " << c.body << ": " << result->body;
    EXPECT_TRUE(Body(result).contains("error")) << result->body;
  }
  httplib::Result not_json = client->Post(ConfigPath("/rename").c_str(), "{node:", "application/json");
  ASSERT_TRUE(not_json);
  EXPECT_EQ(not_json->status, 400);
  httplib::Result too_large = client->Post(ConfigPath("/rename").c_str(), std::string(70000, ' '), "application/json");
  ASSERT_TRUE(too_large);
  EXPECT_EQ(too_large->status, 413);
  EXPECT_EQ(StoredRevision(), revision);
}

TEST_P(ServeApiTest, PolicyEditsTakeEachKindOfValue) {
  ServeProcess server({"--store", StorePath()});
  ASSERT_TRUE(server.started()) << server.first_line();
  auto client = server.Client();
  const DWORD policy = static_cast<CPolicyObj*>(config_->GetPolicies()->GetHead())->GetId();
  struct Case {
    json change;
    int status;
    DWORD type;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {{{"value", "dots.bmp"}}, 200, REG_SZ, std::string("dots.bmp\0", 9)},
      {{{"type", "REG_DWORD"}, {"value", 7}}, 200, REG_DWORD, std::string("\x07\0\0\0", 4)},
      {{{"type", "REG_MULTI_SZ"}, {"value", {"a", "bc"}}}, 200, REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {{{"type", "REG_BINARY"}, {"value", "0a 1B ff"}}, 200, REG_BINARY, "\x0a\x1b\xff"},
      {{{"key", "HKEY_LOCAL_MACHINE"}, {"subKey", "Software\\Tav"}, {"valueName", "Mode"}}, 200, REG_BINARY,
       "\x0a\x1b\xff"},
      {{{"type", "REG_DWORD"}, {"value", "seven"}}, 400, REG_BINARY, "\x0a\x1b\xff"},
      {{{"type", "REG_BINARY"}, {"value", "0g"}}, 400, REG_BINARY, "\x0a\x1b\xff"},
      {{{"type", "REG_SZ"}, {"value", std::string(CPolicyObj::kMaxValueSize, 'x')}}, 400, REG_BINARY, "\x0a\x1b\xff"},
      {{{"type", "REG_SZ"}}, 400, REG_BINARY, "\x0a\x1b\xff"},
      {{{"key", "HKEY_NOWHERE"}}, 400, REG_BINARY, "\x0a\x1b\xff"},
  };
  for (const Case& c : cases) {
    json body = c.change;
    body["policy"] = policy;
    httplib::Result result = Change(*client, "edit-policy", body);
    ASSERT_TRUE(result) << c.change;
    EXPECT_EQ(result->status, c.status) << c.change << ": " << result->body;
    std::unique_ptr<CConfigurationObj> config = Stored();
    auto* stored = static_cast<CPolicyObj*>(config->GetPolicies()->GetHead());
    EXPECT_EQ(stored->m_ValueType, c.type) << c.change;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->GetValue()), stored->GetValueSize()), c.bytes)
        << c.change;
  }
  std::unique_ptr<CConfigurationObj> config = Stored();
  auto* stored = static_cast<CPolicyObj*>(config->GetPolicies()->GetHead());
  EXPECT_EQ(stored->m_Key, 0x80000002u);
  EXPECT_EQ(stored->m_SubKey, "Software\\Tav");
  EXPECT_EQ(stored->m_ValueName, "Mode");
  json shown = Body(client->Get(ConfigPath("/policies").c_str()));
  EXPECT_EQ(shown["policies"][0]["key"], "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(shown["policies"][0]["value"], "0a 1b ff");
}

TEST_P(ServeApiTest, ReportImagesAndPreviewAreServed) {
  ServeProcess server({"--store", StorePath()});
  ASSERT_TRUE(server.started()) << server.first_line();
  auto client = server.Client();

  httplib::Result report = client->Get(ConfigPath("/report?download=1").c_str());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->status, 200);
  EXPECT_EQ(report->get_header_value("Content-Disposition"), "attachment; filename=\"Sales.txt\"");
  EXPECT_EQ(report->body.rfind("Begin Configuration: Sales", 0), 0u) << report->body.substr(0, 80);

  // The group image (1) of the tree, as a PNG of the large or the small list.
  ASSERT_TRUE(client->Get(ConfigPath("/tree").c_str()));
  for (const char* size : {"large", "small"}) {
    httplib::Result image = client->Get(ConfigPath(std::string("/images/1.png?size=") + size).c_str());
    ASSERT_TRUE(image) << size;
    EXPECT_EQ(image->status, 200) << size;
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(image->body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(image->body.substr(12, 4), "IHDR");
  }
  EXPECT_EQ(client->Get(ConfigPath("/images/99999.png").c_str())->status, 404);

  // The preview tells whether the configuration reaches the user and what delivering it would change.
  json preview = Body(client->Get(ConfigPath("/preview?user=nobody").c_str()));
  EXPECT_EQ(preview["applies"], false) << preview;
  ASSERT_EQ(Change(*client, "add-recipient", {{"node", id_}, {"name", "nobody"}, {"type", "user"}})->status, 200);
  const DWORD revision = StoredRevision();
  preview = Body(client->Get(ConfigPath("/preview?user=nobody").c_str()));
  EXPECT_EQ(preview["applies"], true) << preview;
  ASSERT_GT(preview["lines"].size(), 1u);
  EXPECT_NE(preview["lines"][0].get<std::string>().find("name nobody"), std::string::npos) << preview["lines"][0];
  bool policy_line = false, menu_line = false;
  for (size_t n = 1; n < preview["lines"].size(); ++n) {
    const std::string line = preview["lines"][n];
    EXPECT_EQ(line.rfind("would ", 0), 0u) << line;
    policy_line = policy_line || line.find("Control Panel\\Desktop [Wallpaper]") != std::string::npos;
    menu_line = menu_line || line.find("Group 1") != std::string::npos;
  }
  EXPECT_TRUE(policy_line);
  EXPECT_TRUE(menu_line);
  EXPECT_EQ(StoredRevision(), revision);
  EXPECT_EQ(client->Get(ConfigPath("/preview?user=no-such-user-here").c_str())->status, 404);
  EXPECT_EQ(client->Get("/api/configs/424242/tree")->status, 404);
}

TEST_P(ServeApiTest, ATokenFileMustBeReadableByItsOwnerAlone) {
  const std::string token = "a-token-of-the-administrators-choice";
  const std::string file = root_.WriteFile("console-token", token + "\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  int code = -1;
  std::vector<std::string> lines = test::RunTavctl({"serve", "--store", StorePath(), "--listen", "127.0.0.1:0",
                                                    "--token-file", file}, &code, true);
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("may be read or written by other users"), std::string::npos) << lines[0];

  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ServeProcess server({"--store", StorePath(), "--token-file", file});
  ASSERT_TRUE(server.started()) << server.first_line();
  EXPECT_EQ(server.token(), "");  // not printed: the administrator has it
  EXPECT_EQ(server.Client(token)->Get("/api/configs")->status, 200);
  EXPECT_EQ(server.Client(token + "x")->Get("/api/configs")->status, 401);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServeApiTest, test::AllBackends(), test::BackendName);

}  // namespace
