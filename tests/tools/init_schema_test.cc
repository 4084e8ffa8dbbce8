// tavctl init and tavctl schema, run as child processes the way an administrator runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/temp_dir.h"

namespace {

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

TEST(InitSchemaCommandTest, InitBuildsAStoreThatSchemaDescribes) {
  test::TempDir folder;
  std::string store = folder.File("NEW.TAV");
  int code = -1;
  EXPECT_EQ(test::RunTavctl({"init", "--store", store}, &code),
            std::vector<std::string>{store + ": a valid store of 9 tables"});
  EXPECT_EQ(code, 0);

  std::vector<std::string> schema = test::RunTavctl({"schema", "--store", store}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(CountPrefix(schema, "table "), 9);
  EXPECT_EQ(schema.front(), "table 1 Desktops");
  EXPECT_EQ(CountPrefix(schema, "      7  unique     integer  Rights.Id"), 1);
  EXPECT_EQ(CountPrefix(schema, "      9  duplicates text     Rights.Name"), 1);
  EXPECT_EQ(schema.back(), "validation: valid");

  // A second init finds the store as it is.
  EXPECT_EQ(test::RunTavctl({"init", "--store", store}, &code).size(), 1u);
  EXPECT_EQ(code, 0);
}

TEST(InitSchemaCommandTest, InitRefusesAFileThatIsNotAStoreAndLeavesIt) {
  test::TempDir folder;
  std::string text = "not a store\n";
  std::string path = folder.WriteFile("notes.txt", text);
  int code = -1;
  test::RunTavctl({"init", "--store", path}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(test::TempDir::ReadFile(path), text);
}

}  // namespace
