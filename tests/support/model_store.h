// Test fixture for the model classes: a fresh desktop configuration store on each backend (see
// store_backends.h), and plain views of its rows for checking what the objects wrote. Fixtures
// derived from it are instantiated with
// INSTANTIATE_TEST_SUITE_P(Backends, Fixture, test::AllBackends(), test::BackendName).
#ifndef TAVOBJ_TESTS_SUPPORT_MODEL_STORE_H_
#define TAVOBJ_TESTS_SUPPORT_MODEL_STORE_H_

#include <map>
#include <string>
#include <vector>

#include "support/store_backends.h"
#include "support/temp_dir.h"
#include "tavobj/tav_database.h"

class CBrowsableObj;
class CConfigurationObj;
class CMemFile;

namespace test {

// What an object's Export wrote into a memory file.
std::string ReportText(const CMemFile& file);

// True when every object below `node`, in all five lists, refers to `config` as its configuration
// and to the object that holds it as its parent.
bool TreeLinksAreSound(CBrowsableObj* node, CConfigurationObj* config);

// One record: field name -> the field's value as text.
using Row = std::map<std::string, std::string>;

class ModelStoreTest : public PlatformTest, public ::testing::WithParamInterface<Backend> {
 protected:
  // Skips the server case when no server is set up; opens (and so builds) the store.
  void SetUp() override;

  std::string StorePath() { return location_.Path("DESKTOPS.TAV"); }

  // The records of `table` whose `key_field` equals `key`, in the order of index `index`.
  std::vector<Row> RowsWithKey(const char* table, int index, const char* key_field, DWORD key);
  // Every record of `table`, in the order of its default index.
  std::vector<Row> AllRows(const char* table);
  // Adds a record with the given fields (values as text, converted to each field's type); the
  // other fields are zero. Nothing checks that the rows fit together: tests make damaged stores
  // with it.
  void AddRow(const char* table, const Row& fields);
  // Deletes the first record of `table` whose `key_field` equals `key` (index `index`); false when
  // there is none.
  bool DeleteRow(const char* table, int index, const char* key_field, DWORD key);

  StoreLocation location_{GetParam()};
  CTavDatabase database_;
};

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_MODEL_STORE_H_
