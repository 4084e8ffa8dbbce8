// tavctl tables and dump on a real store, run as a child process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/store_tables.h"
#include "support/temp_dir.h"

namespace {

class StoreCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELDB* handle = ZDBInit(0, path_.c_str(), 0, kZdbInterfaceVersion);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(test::AddSampleTables(handle), kZdbOk);
    ASSERT_EQ(test::AddPerson(handle, 2, 9, "Bob \"B\"\t"), kZdbOk);
    ASSERT_EQ(test::AddPerson(handle, 1, 9, "Ann"), kZdbOk);
    ZDBDone(handle);
  }

  test::TempDir dir_;
  std::string path_ = dir_.File("store.tav");
};

TEST_F(StoreCommandsTest, TablesListsFieldsAndCounts) {
  int code = -1;
  auto lines = test::RunTavctl({"tables", "--store", path_}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[0], "People (table 1): 2 records, default index 1");
  EXPECT_EQ(lines[2], "    0  Id                   long           4  1");
  EXPECT_EQ(lines[4], "    2  Name                 text         261  3");
  EXPECT_EQ(lines[9], "    7  Guid                 guid          16  4");
  EXPECT_EQ(lines[10], "Notes (table 2): 0 records, default index 5");
}

TEST_F(StoreCommandsTest, DumpPrintsRecordsInIndexOrder) {
  int code = -1;
  auto by_id = test::RunTavctl({"dump", "--store", path_, "People"}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(by_id.size(), 4u);
  EXPECT_EQ(by_id[0], "People in the order of index 1");
  EXPECT_EQ(by_id[1],
            "[2] Id=1 Group=9 Name=\"Ann\" Score=0 Ratio=0 Flag=no Data=0x" + std::string(32, '0') +
                " Guid={00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(by_id[2].rfind("[1] Id=2 Group=9 Name=\"Bob \\\"B\\\"\\x09\" ", 0), 0u) << by_id[2];
  EXPECT_EQ(by_id[3], "2 records");
  auto by_position = test::RunTavctl({"dump", "--store", path_, "1", "--index", "0"}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(by_position.size(), 4u);
  EXPECT_EQ(by_position[0], "People in the order of record position");
  EXPECT_EQ(by_position[1].substr(0, 8), "[1] Id=2");
}

TEST_F(StoreCommandsTest, FailuresAreReported) {
  int code = -1;
  test::RunTavctl({"dump", "--store", path_, "Nope"}, &code);
  EXPECT_EQ(code, 1);
  test::RunTavctl({"dump", "--store", path_, "People", "--index", "3x"}, &code);
  EXPECT_EQ(code, 2);
  test::RunTavctl({"dump", "--store", path_, "People", "--index", "5"}, &code);  // an index of another table
  EXPECT_EQ(code, 1);
  std::string text = dir_.WriteFile("notes.txt", "just text\n");
  test::RunTavctl({"tables", "--store", text}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(test::TempDir::ReadFile(text), "just text\n");
  test::RunTavctl({"tables", "--store"}, &code);
  EXPECT_EQ(code, 2);
}

}  // namespace
