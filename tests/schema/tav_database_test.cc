// The desktop configuration store: building the nine tables and their indexes in a new file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/store_backends.h"
#include "support/temp_dir.h"
#include "tavobj/tav_database.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"
#include "tavobj/zel_table_def.h"

namespace {

struct ExpectedTable {
  WORD number;
  const char* name;
  DWORD field_count;
  const char* first_field;
  const char* first_display_name;
};

const ExpectedTable kExpectedTables[] = {
    {1, "Desktops", 9, "ZELOID", "PLX OID"},   {4, "Policies", 10, "ConfigId", "Config Id"},
    {8, "Rights", 10, "Id", "Id"},             {10, "Nodes", 13, "ConfigId", "Config Id"},
    {13, "Groups", 7, "Id", "Id"},             {14, "Items", 7, "Id", "Id"},
    {16, "AppPool", 17, "AppId", "Application Id"}, {19, "Links", 3, "OwnerId", "Owner Id"},
    {21, "Targets", 8, "TargetId", "Target Id"},
};

// On each backend: a store file, and a schema on the test server.
class TavDatabaseTest : public test::PlatformTest, public ::testing::WithParamInterface<test::Backend> {
 protected:
  void SetUp() override {
    if (!location_.available()) GTEST_SKIP() << "no test server: run the tests with tests/support/pg_cluster.sh run";
  }
  std::string StorePath() { return location_.Path("DESKTOPS.TAV"); }

  test::StoreLocation location_{GetParam()};
};

TEST_P(TavDatabaseTest, NewFileGetsTheNineTablesInOrderAndValidates) {
  CTavDatabase database;
  ASSERT_EQ(database.Open(StorePath().c_str(), 0, 0), 1);
  EXPECT_EQ(database.IsValid(), 1);

  for (const ExpectedTable& expected : kExpectedTables) {
    SCOPED_TRACE(expected.name);
    ZELDB* cursor = nullptr;
    ASSERT_EQ(SchmOpenTable(database.GetHandle(), ZdbTableNumber(expected.number), 0, &cursor), kZdbOk);
    EXPECT_STREQ(cursor->lpszTableName, expected.name);
    EXPECT_EQ(cursor->dwNumFields, expected.field_count);
    tagSCHMFLDREC field{};
    ASSERT_EQ(SchmGetFieldInfo(cursor, 0, &field, kSchmFieldRecordSize), kZdbOk);
    EXPECT_STREQ(field.lpszName, expected.first_field);
    EXPECT_STREQ(field.lpszDisplayName, expected.first_display_name);
    SchmCloseTable(cursor);
  }
}

// Field layouts that the model classes depend on: type, size and key index.
TEST_P(TavDatabaseTest, FieldsCarryTheirTypesSizesAndKeys) {
  struct Case {
    const char* table;
    const char* field;
    int type;
    DWORD size;
    DWORD index;
  };
  const Case cases[] = {
      {"Desktops", "ZELOID", 17, 16, 1},   {"Desktops", "Hash", 7, 4, 3},     {"Desktops", "RevisionDate", 12, 8, 0},
      {"Policies", "Value", 4, 2049, 0},   {"Rights", "Id", 7, 4, 7},         {"Rights", "OwnerId", 7, 4, 8},
      {"Rights", "Name", 1, 242, 9},       {"Rights", "Address", 3, 26, 0},  {"Nodes", "ParentId", 7, 4, 12},
      {"Groups", "PlatformMask", 7, 4, 0}, {"Items", "PromptForArgs", 18, 1, 0}, {"AppPool", "Name", 1, 242, 18},
      {"AppPool", "Targets", 8, 2, 0},     {"Links", "Type", 8, 2, 0},        {"Targets", "Hash", 7, 4, 22},
  };
  CTavDatabase database;
  ASSERT_EQ(database.Open(StorePath().c_str(), 0, 0), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.field);
    CZelRecordset* recordset = database.GetRecordset(c.table);
    ASSERT_NE(recordset, nullptr);
    CZelFieldInfo info = recordset->GetFieldInfo(c.field);
    ASSERT_TRUE(info.HasBuffer());
    EXPECT_EQ(info.GetType(), c.type);
    EXPECT_EQ(info.GetBufSize(), c.size);
    EXPECT_EQ(info.lpField->dwIndex, c.index);
    database.ReleaseRecordset(recordset);
  }
}

// Key class 1 refuses a second record with the same key; class 2 keeps both, in record order.
TEST_P(TavDatabaseTest, UniqueAndDuplicateKeysBehaveByClass) {
  CTavDatabase database;
  ASSERT_EQ(database.Open(StorePath().c_str(), 0, 0), 1);
  CZelRecordset* rights = database.GetRecordset("Rights");
  ASSERT_NE(rights, nullptr);
  auto add_right = [&](DWORD id, DWORD owner) {
    rights->AddNew();
    rights->GetFieldInfo("Id").SetValue(id);
    rights->GetFieldInfo("OwnerId").SetValue(owner);
    return rights->Update();
  };
  EXPECT_EQ(add_right(5, 42), 1);
  EXPECT_EQ(add_right(6, 42), 1);   // OwnerId (index 8) allows duplicates
  EXPECT_EQ(add_right(5, 43), 0);   // Id (index 7) is unique
  EXPECT_NE(rights->GetLastError(), 0);

  CZelFieldInfo owner = rights->GetFieldInfo("OwnerId");
  owner.SetValue(static_cast<DWORD>(42));
  rights->SelectIndex(8);
  ASSERT_EQ(rights->Seek("OwnerId", 1), 1);
  EXPECT_EQ(rights->GetFieldInfo("Id").AsDWord(), 5u);
  ASSERT_EQ(rights->MoveNext(), 1);
  EXPECT_EQ(rights->GetFieldInfo("Id").AsDWord(), 6u);
  database.ReleaseRecordset(rights);
}

// The catalogue of 22 indexes goes with the first table: class 1 on each table's own identifier
// and on the desktop hash, class 2 elsewhere; the key type follows the key field's type.
TEST_P(TavDatabaseTest, IndexCatalogueHasTheTwentyTwoIndexes) {
  const BYTE kUnique = kZdbKeyUnique, kDuplicates = kZdbKeyDuplicates;
  const struct {
    BYTE key_class;
    BYTE key_type;
  } expected[22] = {
      {kDuplicates, kZdbKeyGuid}, {kUnique, kZdbKeyLong},     {kUnique, kZdbKeyLong},     {kDuplicates, kZdbKeyLong},
      {kUnique, kZdbKeyLong},     {kDuplicates, kZdbKeyGuid}, {kUnique, kZdbKeyLong},     {kDuplicates, kZdbKeyLong},
      {kDuplicates, kZdbKeyText}, {kDuplicates, kZdbKeyLong}, {kUnique, kZdbKeyLong},     {kDuplicates, kZdbKeyLong},
      {kUnique, kZdbKeyLong},     {kUnique, kZdbKeyLong},     {kDuplicates, kZdbKeyLong}, {kUnique, kZdbKeyLong},
      {kDuplicates, kZdbKeyLong}, {kDuplicates, kZdbKeyText}, {kDuplicates, kZdbKeyLong}, {kDuplicates, kZdbKeyLong},
      {kUnique, kZdbKeyLong},     {kDuplicates, kZdbKeyLong},
  };
  CTavDatabase database;
  ASSERT_EQ(database.Open(StorePath().c_str(), 0, 0), 1);
  for (DWORD number = 1; number <= 22; ++number) {
    SCOPED_TRACE(number);
    tagSCHMIDX index{};
    ASSERT_EQ(SchmGetIndexInfo(database.GetHandle(), number, &index), kZdbOk);
    EXPECT_EQ(index.dwNumber, number);
    EXPECT_EQ(index.bKeyClass, expected[number - 1].key_class);
    EXPECT_EQ(index.bKeyType, expected[number - 1].key_type);
  }
  tagSCHMIDX none{};
  EXPECT_EQ(SchmGetIndexInfo(database.GetHandle(), 23, &none), kZdbBadIndex);
}

TEST_P(TavDatabaseTest, ExistingStoreOpensWithoutRebuilding) {
  {
    CTavDatabase database;
    ASSERT_EQ(database.Open(StorePath().c_str(), 0, 0), 1);
  }
  CTavDatabase database;
  ASSERT_EQ(database.Open(StorePath().c_str(), 0, 1), 1);
  EXPECT_EQ(database.GetLastError(), 0);
  CZelRecordset* targets = database.GetRecordset("Targets");
  ASSERT_NE(targets, nullptr);
  EXPECT_EQ(targets->GetRecordCount(), 0);
  database.ReleaseRecordset(targets);
}

// A store whose Rights table cannot be added: it tries to add a second table with number 1.
class BrokenRightsDatabase : public CTavDatabase {
 public:
  std::vector<std::string> attempted;

 protected:
  int CreateRightsTable() override {
    attempted.push_back("Rights");
    CZelTableDef definition(kDesktopsTable, 1, 0);
    tagSCHMFLDINFO field{};
    field.dwBufSize = field.dwDataLen = 4;
    field.bType = kZdbTypeLong;
    definition.SetFields(&field);
    definition.SetName("Rights");
    const char* names[] = {"Id"};
    definition.SetFieldNames(names, nullptr);
    return definition.Append(this);
  }
  int CreateNodesTable() override {
    attempted.push_back("Nodes");
    return CTavDatabase::CreateNodesTable();
  }
};

TEST_P(TavDatabaseTest, TableThatCannotBeAddedStopsTheBuildAndFailsOpen) {
  BrokenRightsDatabase database;
  EXPECT_EQ(database.Open(StorePath().c_str(), 0, 0), 0);
  EXPECT_NE(database.GetLastError(), 0);
  EXPECT_EQ(database.attempted, std::vector<std::string>{"Rights"});
  ZELDB* cursor = nullptr;
  EXPECT_EQ(SchmOpenTable(database.GetHandle(), "Policies", 0, &cursor), kZdbOk);  // added before stay
  SchmCloseTable(cursor);
  cursor = nullptr;
  EXPECT_NE(SchmOpenTable(database.GetHandle(), "Nodes", 0, &cursor), kZdbOk);
  EXPECT_EQ(cursor, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, TavDatabaseTest, test::AllBackends(), test::BackendName);

TEST(ZelTableDefTest, NameBlocksAndDescriptorArrays) {
  CZelTableDef definition(19, 3, 0);
  EXPECT_EQ(definition.wRecordSize, 110);
  EXPECT_EQ(definition.dwFieldInfoSize, 32u);
  EXPECT_EQ(definition.lpIndexes, nullptr);
  EXPECT_EQ(definition.dwNumIndexes, 0u);

  const char* names[] = {"OwnerId", "TargetId", "Type"};
  definition.SetFieldNames(names, nullptr);
  EXPECT_EQ(definition.dwFieldNamesSize, 24u);
  EXPECT_EQ(std::string(definition.lpFieldNames, 24), std::string("OwnerId\0TargetId\0Type\0\0\0", 24));
  EXPECT_EQ(definition.dwFieldDisplayNamesSize, 24u);

  definition.SetName("Links");
  EXPECT_STREQ(definition.lpszTableName, "Links");
  EXPECT_STREQ(definition.lpszDisplayName, "Links");
  EXPECT_EQ(definition.GetName(), "Links");

  // Field names from the string table: the Links table's ids.
  definition.LoadFieldNames(9900, 9950);
  EXPECT_EQ(std::string(definition.lpFieldNames, definition.dwFieldNamesSize),
            std::string("OwnerId\0TargetId\0Type\0\0\0", 24));
  EXPECT_EQ(std::string(definition.lpFieldDisplayNames, definition.dwFieldDisplayNamesSize),
            std::string("Owner Id\0Target Id\0Type\0\0\0", 26));

  std::string long_name(300, 'n');
  definition.SetName(long_name.c_str(), "Shown");
  EXPECT_EQ(std::string(definition.lpszTableName), std::string(259, 'n'));
  EXPECT_STREQ(definition.lpszDisplayName, "Shown");
}

}  // namespace
