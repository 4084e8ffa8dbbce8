// Shared pieces of the store-layer tests: a database whose Create builds the sample schema, and a
// recordset on "People" with bound members.
#ifndef TAVOBJ_TESTS_STORE_STORE_FIXTURE_H_
#define TAVOBJ_TESTS_STORE_STORE_FIXTURE_H_

#include <string>

#include <gtest/gtest.h>

#include "support/store_tables.h"
#include "support/temp_dir.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_recordset.h"

namespace test {

// A database whose schema is the sample tables (support/store_tables.h).
class SampleDatabase : public CZelDatabase {
 public:
  int Create() override {
    ++creates;
    if (AddSampleTables(GetHandle()) != kZdbOk) return 0;
    return IsValid();
  }
  int creates = 0;
};

// "People" with Id, Group, Name and Guid bound.
class PeopleRecordset : public CZelRecordset {
 public:
  explicit PeopleRecordset(CZelDatabase* database) : CZelRecordset(database, 1) {}
  void DoFieldExchange(CZelFieldExchange* exchange) override {
    ExchangeDWord(exchange, "Id", m_Id);
    ExchangeDWord(exchange, "Group", m_Group);
    ExchangeText(exchange, "Name", m_Name);
    ExchangeBytes(exchange, "Guid", m_Guid);
  }
  // Adds one record through AddNew/Update.
  int AddPerson(DWORD id, DWORD group, const char* name) {
    AddNew();
    m_Id = id;
    m_Group = group;
    m_Name = name;
    return Update();
  }

  DWORD m_Id = 0;
  DWORD m_Group = 0;
  CString m_Name;
  GUID m_Guid = GUID_NULL;
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(db_.Open(path_.c_str(), 0, 0), 1); }

  TempDir dir_;
  std::string path_ = dir_.File("store.tav");
  SampleDatabase db_;
};

}  // namespace test

#endif  // TAVOBJ_TESTS_STORE_STORE_FIXTURE_H_
