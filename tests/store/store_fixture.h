// Shared pieces of the store-layer tests: a database whose Create builds the sample schema, and a
// recordset on "People" with bound members.
#ifndef TAVOBJ_TESTS_STORE_STORE_FIXTURE_H_
#define TAVOBJ_TESTS_STORE_STORE_FIXTURE_H_

#include <string>

#include <gtest/gtest.h>

#include "support/store_tables.h"
#include "support/store_backends.h"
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

// A test on each backend with an open sample database. Fixtures derived from it are instantiated
// with INSTANTIATE_TEST_SUITE_P(Backends, Fixture, test::AllBackends(), test::BackendName).
class StoreTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(db_.Open(path_.c_str(), 0, 0), 1);
  }

  std::string path_ = location_.Path();
  SampleDatabase db_;
};

}  // namespace test

#endif  // TAVOBJ_TESTS_STORE_STORE_FIXTURE_H_
