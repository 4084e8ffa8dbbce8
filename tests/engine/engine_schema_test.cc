// Adding tables: what a table entry record must hold, and what the store keeps of it.
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/store_tables.h"
#include "support/store_backends.h"
#include "tavobj/engine/zeldb.h"

namespace {

using test::TableEntryBuilder;

class EngineSchemaTest : public test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    handle_ = ZDBInit(0, path_.c_str(), 0, kZdbInterfaceVersion);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    if (handle_) ZDBDone(handle_);
  }
  static std::unique_ptr<TableEntryBuilder> Links() {
    return std::make_unique<TableEntryBuilder>(
        19, "Links",
        std::vector<test::FieldSpec>{{"OwnerId", kZdbTypeLong, 4, 19}, {"TargetId", kZdbTypeLong, 4, 20},
                                     {"Type", kZdbTypeShort, 2, 0}},
        std::vector<test::IndexSpec>{{19, kZdbKeyDuplicates, kZdbKeyLong}, {20, kZdbKeyDuplicates, kZdbKeyLong}});
  }

  std::string path_ = location_.Path();
  ZELDB* handle_ = nullptr;
};

TEST_P(EngineSchemaTest, MalformedEntriesAreRefusedAndWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(TableEntryBuilder&)> spoil;
    WORD status;
  };
  const Case cases[] = {
      {"record size", [](TableEntryBuilder& b) { b.entry()->wRecordSize = 108; }, kZdbBadDefinition},
      {"descriptor size", [](TableEntryBuilder& b) { b.entry()->dwFieldInfoSize = 28; }, kZdbBadDefinition},
      {"table number 0", [](TableEntryBuilder& b) { b.entry()->dwTableNumber = 0; }, kZdbBadDefinition},
      {"table number too big", [](TableEntryBuilder& b) { b.entry()->dwTableNumber = 70000; }, kZdbBadDefinition},
      {"empty name", [](TableEntryBuilder& b) { b.entry()->lpszTableName[0] = 0; }, kZdbBadDefinition},
      {"unterminated name", [](TableEntryBuilder& b) { std::memset(b.entry()->lpszTableName, 'n', 260); },
       kZdbBadDefinition},
      {"no fields", [](TableEntryBuilder& b) { b.entry()->dwNumFields = 0; }, kZdbBadDefinition},
      {"null fields", [](TableEntryBuilder& b) { b.entry()->lpFields = nullptr; }, kZdbBadDefinition},
      {"more fields than names", [](TableEntryBuilder& b) { b.entry()->dwNumFields = 4; }, kZdbBadDefinition},
      {"name block cut short", [](TableEntryBuilder& b) { b.entry()->dwFieldNamesSize = 10; }, kZdbBadDefinition},
      {"name block without closing zeros", [](TableEntryBuilder& b) { b.entry()->dwFieldNamesSize -= 2; },
       kZdbBadDefinition},
      {"null name block", [](TableEntryBuilder& b) { b.entry()->lpFieldNames = nullptr; }, kZdbBadDefinition},
      {"unknown type", [](TableEntryBuilder& b) { b.fields()[2].bType = 99; }, kZdbBadDefinition},
      {"size against type", [](TableEntryBuilder& b) { b.fields()[2].dwBufSize = 4; }, kZdbBadDefinition},
      {"zero size", [](TableEntryBuilder& b) { b.fields()[2].bType = kZdbTypeText, b.fields()[2].dwBufSize = 0; },
       kZdbBadDefinition},
      {"unknown flags", [](TableEntryBuilder& b) { b.fields()[2].bFlags = 0x80; }, kZdbBadDefinition},
      {"record larger than a cursor may hold",
       [](TableEntryBuilder& b) { b.fields()[2].bType = kZdbTypeText, b.fields()[2].dwBufSize = 1u << 20; },
       kZdbBadDefinition},
      {"key of no index", [](TableEntryBuilder& b) { b.fields()[2].dwIndex = 33; }, kZdbBadDefinition},
      {"two keys on one index", [](TableEntryBuilder& b) { b.fields()[1].dwIndex = 19; }, kZdbBadDefinition},
      {"key type against field", [](TableEntryBuilder& b) { b.indexes()[0].bKeyType = kZdbKeyText; },
       kZdbBadDefinition},
      {"index entry size", [](TableEntryBuilder& b) { b.indexes()[1].wSize = 22; }, kZdbBadDefinition},
      {"index ordinal", [](TableEntryBuilder& b) { b.indexes()[1].dwOrdinal = 7; }, kZdbBadDefinition},
      {"key class", [](TableEntryBuilder& b) { b.indexes()[1].bKeyClass = 3; }, kZdbBadDefinition},
      {"key type", [](TableEntryBuilder& b) { b.indexes()[1].bKeyType = 5; }, kZdbBadDefinition},
      {"index twice", [](TableEntryBuilder& b) { b.indexes()[1] = b.indexes()[0]; }, kZdbBadDefinition},
      {"null index array", [](TableEntryBuilder& b) { b.entry()->lpIndexes = nullptr; }, kZdbBadDefinition},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto builder = Links();
    c.spoil(*builder);
    EXPECT_EQ(SchmAddTableEntry(handle_, builder->entry()), c.status);
  }
  EXPECT_EQ(SchmAddTableEntry(handle_, nullptr), kZdbBadArgument);
  EXPECT_EQ(test::AddTable(handle_, 19, "Links", {{"Same", kZdbTypeLong, 4, 0}, {"Same", kZdbTypeLong, 4, 0}}),
            kZdbBadDefinition);
  EXPECT_EQ(SchmSetCurrentTbl(handle_, "Links", 0), kZdbNoTable);
  EXPECT_EQ(ZDBValidateZelDB(handle_), kZdbOk);
  EXPECT_EQ(SchmAddTableEntry(handle_, Links()->entry()), kZdbOk);  // the sound entry goes in
}

TEST_P(EngineSchemaTest, NumbersNamesAndIndexesAreTakenOnce) {
  ASSERT_EQ(SchmAddTableEntry(handle_, Links()->entry()), kZdbOk);
  EXPECT_EQ(SchmAddTableEntry(handle_, Links()->entry()), kZdbTableExists);
  EXPECT_EQ(test::AddTable(handle_, 20, "Links", {{"X", kZdbTypeLong, 4, 0}}), kZdbTableExists);
  EXPECT_EQ(test::AddTable(handle_, 19, "Other", {{"X", kZdbTypeLong, 4, 0}}), kZdbTableExists);
  EXPECT_EQ(test::AddTable(handle_, 21, "Other", {{"X", kZdbTypeLong, 4, 0}}, {{20, kZdbKeyUnique, kZdbKeyLong}}),
            kZdbTableExists);
  // An index already bound to a field of Links.
  EXPECT_EQ(test::AddTable(handle_, 21, "Other", {{"X", kZdbTypeLong, 4, 19}}), kZdbBadDefinition);
}

TEST_P(EngineSchemaTest, IndexCatalogueComesWithTheFirstTable) {
  // The first table carries descriptors for indexes that later tables' fields name.
  ASSERT_EQ(test::AddTable(handle_, 1, "First", {{"Id", kZdbTypeLong, 4, 1}},
                           {{1, kZdbKeyUnique, kZdbKeyLong}, {2, kZdbKeyDuplicates, kZdbKeyText}}),
            kZdbOk);
  ASSERT_EQ(test::AddTable(handle_, 2, "Second", {{"Name", kZdbTypeText, 32, 2}}), kZdbOk);
  ASSERT_EQ(SchmSetCurrentTbl(handle_, "Second", 0), kZdbOk);
  EXPECT_EQ(handle_->wDefaultIndex, 2);
  EXPECT_EQ(ZDBValidateZelDB(handle_), kZdbOk);
}

TEST_P(EngineSchemaTest, DefinitionsSurviveReopenWithDisplayNames) {
  auto builder = Links();
  std::vector<char> display = {'O', 'w', 'n', 'e', 'r', ' ', 'I', 'd', 0, 'T', 'a', 'r', 'g', 'e', 't', ' ',
                               'I', 'd', 0, 'T', 'y', 'p', 'e', 0, 0, 0};
  builder->entry()->lpFieldDisplayNames = display.data();
  builder->entry()->dwFieldDisplayNamesSize = static_cast<DWORD>(display.size());
  ASSERT_EQ(SchmAddTableEntry(handle_, builder->entry()), kZdbOk);
  ZDBDone(handle_);
  handle_ = ZDBInit(0, path_.c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion);
  ASSERT_NE(handle_, nullptr);
  EXPECT_STREQ(handle_->lpszTableName, "Links");
  EXPECT_EQ(handle_->dwNumFields, 3u);
  EXPECT_EQ(handle_->dwNumIndexes, 2u);
  tagSCHMFLDREC record;
  ASSERT_EQ(SchmGetFieldInfo(handle_, 1, &record, kSchmFieldRecordSize), kZdbOk);
  EXPECT_STREQ(record.lpszName, "TargetId");
  EXPECT_STREQ(record.lpszDisplayName, "Target Id");
  EXPECT_EQ(record.lpField->dwIndex, 20u);
  EXPECT_EQ(ZDBValidateZelDB(handle_), kZdbOk);
}

TEST_P(EngineSchemaTest, TableAddedByAnotherHandleIsFound) {
  ZELDB* other = ZDBInit(0, path_.c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(SchmAddTableEntry(other, Links()->entry()), kZdbOk);
  EXPECT_EQ(SchmSetCurrentTbl(handle_, "Links", 0), kZdbOk);
  EXPECT_EQ(SchmAddTableEntry(handle_, Links()->entry()), kZdbTableExists);
  ZDBDone(other);
}

// Table and field names are data: they go into the catalogue as values and never into SQL text.
TEST_P(EngineSchemaTest, NamesAreDataNeverSql) {
  const char* table = "x'); DROP TABLE zel_tables; --";
  const char* field = "a\"b; DELETE FROM zel_fields";
  ASSERT_EQ(test::AddTable(handle_, 7, table, {{field, kZdbTypeText, 32, 1}}, {{1, kZdbKeyUnique, kZdbKeyText}}),
            kZdbOk);
  ZDBDone(handle_);
  handle_ = ZDBInit(0, path_.c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle_, nullptr);
  EXPECT_EQ(ZDBValidateZelDB(handle_), kZdbOk);
  ASSERT_EQ(SchmSetCurrentTbl(handle_, table, 0), kZdbOk);
  tagSCHMFLDREC record;
  ASSERT_EQ(SchmGetFieldInfo(handle_, 0, &record, kSchmFieldRecordSize), kZdbOk);
  EXPECT_STREQ(record.lpszName, field);
  std::strcpy(reinterpret_cast<char*>(record.lpField->lpBuffer), "'; DROP SCHEMA public; --");
  ASSERT_EQ(ZDBRecordAdd(handle_), kZdbOk);
  EXPECT_EQ(ZDBTblRecordCount(handle_), 1u);
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineSchemaTest, test::AllBackends(), test::BackendName);

TEST(SchmLoadStringsTest, BuildsNameBlocks) {
  const char* names[] = {"OwnerId", "TargetId", "Type"};
  char* block = nullptr;
  DWORD size = 0;
  ASSERT_EQ(SchmLoadStrings(0, &block, &size, names, 0, 3), kZdbOk);
  EXPECT_EQ(size, 24u);
  EXPECT_EQ(std::string(block, size), std::string("OwnerId\0TargetId\0Type\0\0\0", 24));
  delete[] block;
  const char* with_missing[] = {"A", nullptr, "B"};
  ASSERT_EQ(SchmLoadStrings(0, &block, &size, with_missing, 0, 3), kZdbOk);
  EXPECT_EQ(size, 7u);  // a missing name contributes only its terminator
  delete[] block;
  EXPECT_EQ(SchmLoadStrings(0, nullptr, &size, names, 0, 3), kZdbBadArgument);
  const std::string too_long(300, 'x');
  const char* long_names[] = {too_long.c_str()};
  EXPECT_EQ(SchmLoadStrings(0, &block, &size, long_names, 0, 1), kZdbBadArgument);
}

}  // namespace
