// tavctl copy-store between a store file and a server store, and tavctl's messages about server
// stores, which never show a password.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/server_uri.h"
#include "support/child_program.h"
#include "support/store_backends.h"
#include "support/store_tables.h"
#include "tavobj/engine/store_path.h"
#include "tavobj/engine/zeldb.h"

namespace {

class CopyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::TestServerUri().empty()) GTEST_SKIP() << "no test server: run the tests with tests/support/pg_cluster.sh run";
  }
  // A store file whose positions have a gap (a deleted record), whose identifier counter stands
  // past its last record, and whose texts hold bytes of every kind.
  std::string MakeSource() {
    const std::string path = files_.Path("source.tav");
    ZELDB* handle = ZDBInit(0, path.c_str(), 0, kZdbInterfaceVersion);
    EXPECT_NE(handle, nullptr);
    if (!handle) return path;
    EXPECT_EQ(test::AddSampleTables(handle), kZdbOk);
    const char* names[] = {"Ann", "caf\xe9", "Bob \"B\"\t", "gone", "Zed"};
    for (const char* name : names) EXPECT_EQ(test::AddPerson(handle, ZDBUniqueIDGet(handle), 7, name), kZdbOk);
    DWORD gone = 4;
    EXPECT_EQ(ZDBRecordFind(handle, test::kPeopleById, &gone, kZdbFindEqual, 4), kZdbOk);
    EXPECT_EQ(ZDBRecordDelete(handle), kZdbOk);
    EXPECT_EQ(ZDBUniqueIDGet(handle), 6u);  // taken, never written: the copy goes on after it
    EXPECT_EQ(SchmSetCurrentTbl(handle, "Notes", 0), kZdbOk);
    test::SetLong(handle, 0, 2);
    test::SetText(handle, 1, "a note");
    EXPECT_EQ(ZDBRecordAdd(handle), kZdbOk);
    ZDBDone(handle);
    return path;
  }
  // What tavctl shows of a store: its schema and the records of each table, without positions
  // (a copy numbers its records anew, in the same order).
  static std::vector<std::string> Shown(const std::string& path) {
    int code = -1;
    std::vector<std::string> shown = test::RunTavctl({"schema", "--store", path}, &code);
    EXPECT_EQ(code, 0);
    for (const char* table : {"People", "Notes", "Plain"}) {
      for (const char* order : {"0", "3"}) {
        if (std::string(table) != "People" && std::string(order) == "3") continue;
        for (std::string line : test::RunTavctl({"dump", "--store", path, table, "--index", order}, &code)) {
          if (line[0] == '[') line = line.substr(line.find(']') + 1);
          shown.push_back(line);
        }
        EXPECT_EQ(code, 0) << table;
      }
    }
    return shown;
  }
  static DWORD NextId(const std::string& path) {
    ZELDB* handle = ZDBInit(0, path.c_str(), 0, kZdbInterfaceVersion);
    if (!handle) return 0;
    DWORD id = ZDBUniqueIDGet(handle);
    ZDBDone(handle);
    return id;
  }

  test::StoreLocation files_{test::Backend::kSqlite};
  test::StoreLocation server_{test::Backend::kPostgres};
};

TEST_F(CopyStoreTest, AStoreGoesToTheServerAndBackWhole) {
  const std::string source = MakeSource();
  const std::string site = server_.Path("site");
  const std::string back = files_.Path("back.tav");
  int code = -1;
  auto lines = test::RunTavctl({"copy-store", source, site}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "copied 3 tables and 5 records from " + source + " to " + site);
  test::RunTavctl({"copy-store", site, back}, &code);
  EXPECT_EQ(code, 0);

  const std::vector<std::string> original = Shown(source);
  EXPECT_EQ(Shown(site), original);
  EXPECT_EQ(Shown(back), original);
  EXPECT_EQ(NextId(site), 7u);
  EXPECT_EQ(NextId(back), 7u);
}

TEST_F(CopyStoreTest, AStoreThatHoldsAnythingIsNeverWritten) {
  const std::string source = MakeSource();
  const std::string site = server_.Path("site");
  int code = -1;
  test::RunTavctl({"copy-store", source, site}, &code);
  ASSERT_EQ(code, 0);
  const std::string before = test::StoreSnapshot(site);
  auto lines = test::RunTavctl({"copy-store", source, site}, &code, true);
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "tavctl: " + site + " holds tables already; copy into a new store");
  EXPECT_EQ(test::StoreSnapshot(site), before);

  const std::string notes = files_.dir().WriteFile("notes.txt", "not a store\n");
  test::RunTavctl({"copy-store", site, notes}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(test::TempDir::ReadFile(notes), "not a store\n");
}

TEST_F(CopyStoreTest, ACopyThatFailsLeavesNoTableOfItBehind) {
  // A source whose unique Id index was dropped behind the engine's back, so that two records share
  // an Id: the destination refuses the second, after a table and a record of the copy went in.
  const std::string source = MakeSource();
  ASSERT_TRUE(test::RunStoreSql(source, "DROP INDEX zx_1; UPDATE zt_1 SET f0 = 1"));
  const std::string site = server_.Path("site");
  int code = -1;
  auto lines = test::RunTavctl({"copy-store", source, site}, &code, true);
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "tavctl: copying " + source + " to " + site + " failed: " + ZDBStatusText(kZdbDuplicateKey));
  lines = test::RunTavctl({"tables", "--store", site}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, std::vector<std::string>{site + " holds no tables"});
}

TEST_F(CopyStoreTest, MessagesNeverShowThePassword) {
  const std::string with_password = test::TestServerPasswordUri();
  if (with_password.empty()) GTEST_SKIP() << "the test server has no role with a password";
  engine::ServerUri parts;
  ASSERT_TRUE(engine::SplitServerUri(with_password, &parts));
  const std::string secret = engine::PercentDecode(parts.password);
  server_.Path("site");  // the schema is dropped at the end
  const std::string store = with_password + "&schema=" + server_.Schema("site");
  const std::string shown = ZdbStorePathForDisplay(store.c_str());
  ASSERT_EQ(shown.find(secret), std::string::npos);
  engine::ServerUri wrong = parts;
  wrong.password = "wrong-" + parts.password;
  const std::string wrong_store = engine::JoinServerUri(wrong, true) + "&schema=" + server_.Schema("site");

  struct Run {
    std::vector<std::string> args;
    int code;
    std::string first_line;
  };
  const Run runs[] = {
      {{"init", "--store", store}, 0, shown + ": a valid store of 9 tables"},
      {{"copy-store", MakeSource(), store}, 1, "tavctl: " + shown + " holds tables already; copy into a new store"},
      {{"tables", "--store", wrong_store},
       1,
       "tavctl: cannot open store " + shown + ": " + ZDBStatusText(kZdbCannotOpen)},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.args[0]);
    int code = -1;
    auto lines = test::RunTavctl(run.args, &code, true);
    EXPECT_EQ(code, run.code);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], run.first_line);
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
      EXPECT_EQ(line.find(wrong.password), std::string::npos) << line;
    }
  }
}

}  // namespace
