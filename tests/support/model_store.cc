#include "support/model_store.h"

#include <string>

#include "tavobj/browsable_obj.h"
#include "tavobj/engine/status.h"
#include "tavobj/platform/file.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"

namespace test {

std::string ReportText(const CMemFile& file) { return std::string(file.GetData().begin(), file.GetData().end()); }

bool TreeLinksAreSound(CBrowsableObj* node, CConfigurationObj* config) {
  for (int index = 0; index < CBrowsableObj::kListCount; ++index) {
    CObList* list = node->GetListByIndex(index);
    for (POSITION position = list ? list->GetHeadPosition() : nullptr; position;) {
      auto* child = static_cast<CBrowsableObj*>(list->GetNext(position));
      if (child->GetParent() != node || child->GetConfig() != config || !TreeLinksAreSound(child, config)) {
        return false;
      }
    }
  }
  return true;
}

namespace {

Row ReadRow(CZelRecordset* recordset) {
  Row row;
  for (DWORD field = 0; field < recordset->GetNumFlds(); ++field) {
    CZelFieldInfo info;
    if (recordset->GetFieldInfo(field, info)) row[info.GetName().str()] = info.AsString().str();
  }
  return row;
}

}  // namespace

void ModelStoreTest::SetUp() {
  if (!location_.available()) GTEST_SKIP() << "no test server: run the tests with tests/support/pg_cluster.sh run";
  ASSERT_EQ(database_.Open(StorePath().c_str(), 0, 0), 1) << "the store does not open";
}

std::vector<Row> ModelStoreTest::RowsWithKey(const char* table, int index, const char* key_field, DWORD key) {
  std::vector<Row> rows;
  CZelRecordset* recordset = database_.GetRecordset(table);
  recordset->GetFieldInfo(key_field).SetValue(key);
  recordset->SelectIndex(index);
  for (bool found = recordset->Seek(key_field, 1) != 0; found && recordset->Edit(); found = recordset->MoveNext() != 0) {
    if (recordset->GetFieldInfo(key_field).AsDWord() != key) break;
    rows.push_back(ReadRow(recordset));
  }
  database_.ReleaseRecordset(recordset);
  return rows;
}

std::vector<Row> ModelStoreTest::AllRows(const char* table) {
  std::vector<Row> rows;
  CZelRecordset* recordset = database_.GetRecordset(table);
  for (bool found = recordset->MoveFirst() != 0; found && recordset->Edit(); found = recordset->MoveNext() != 0) {
    rows.push_back(ReadRow(recordset));
  }
  database_.ReleaseRecordset(recordset);
  return rows;
}

void ModelStoreTest::AddRow(const char* table, const Row& fields) {
  CZelRecordset* recordset = database_.GetRecordset(table);
  recordset->AddNew();
  for (const auto& [name, value] : fields) {
    CZelFieldInfo field = recordset->GetFieldInfo(name.c_str());
    if (field.GetType() == kZdbTypeLong) {
      field.SetValue(static_cast<DWORD>(std::stoul(value)));  // the whole unsigned range
    } else {
      field.SetValue(value.c_str());
    }
  }
  EXPECT_EQ(recordset->Update(), 1) << "row not added to " << table << ": " << ZDBStatusText(recordset->GetLastError());
  database_.ReleaseRecordset(recordset);
}

bool ModelStoreTest::DeleteRow(const char* table, int index, const char* key_field, DWORD key) {
  CZelRecordset* recordset = database_.GetRecordset(table);
  recordset->GetFieldInfo(key_field).SetValue(key);
  recordset->SelectIndex(index);
  const bool deleted = recordset->Seek(key_field, 1) && recordset->Delete();
  database_.ReleaseRecordset(recordset);
  return deleted;
}

}  // namespace test
