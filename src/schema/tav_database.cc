#include "tavobj/tav_database.h"

#include "schema/store_schema.h"
#include "tavobj/string_ext.h"
#include "tavobj/zel_table_def.h"

IMPLEMENT_DYNAMIC(CTavDatabase, CZelDatabase)

namespace {

// Builds one table from its layout: descriptors, names from the string table, the index catalogue
// when the layout carries it; then appends it to the database.
int BuildTable(CZelDatabase* database, const schema::TableLayout& layout) {
  std::vector<tagSCHMFLDINFO> fields = schema::FieldDescriptors(layout);
  DWORD indexCount = layout.carries_index_catalogue ? schema::kIndexCatalogueSize : 0;
  CZelTableDef definition(layout.table_number, static_cast<DWORD>(fields.size()), indexCount);
  definition.SetName(CStringExt(CTavDatabase::kFirstTableNameId + layout.position, nullptr),
                     CStringExt(CTavDatabase::kFirstTableDisplayNameId + layout.position, nullptr));
  definition.SetFields(fields.data());
  if (layout.carries_index_catalogue) {
    std::vector<tagSCHMIDX> indexes = schema::IndexCatalogue();
    definition.SetIndexes(indexes.data());
  }
  definition.LoadFieldNames(layout.first_name_id, layout.first_display_name_id);
  return definition.Append(database);
}

}  // namespace

int CTavDatabase::Open(const char* path, int option2, int readOnly) {
  return CZelDatabase::Open(path, option2, readOnly);
}

int CTavDatabase::Create() {
  if (!CreateDesktopsTable() || !CreatePoliciesTable() || !CreateRightsTable() || !CreateNodesTable() ||
      !CreateGroupsTable() || !CreateItemsTable() || !CreateAppsTable() || !CreateLinksTable() ||
      !CreateTargetsTable()) {
    return 0;
  }
  return IsValid();
}

int CTavDatabase::CreateDesktopsTable() { return BuildTable(this, schema::kTables[0]); }
int CTavDatabase::CreatePoliciesTable() { return BuildTable(this, schema::kTables[1]); }
int CTavDatabase::CreateRightsTable() { return BuildTable(this, schema::kTables[2]); }
int CTavDatabase::CreateNodesTable() { return BuildTable(this, schema::kTables[3]); }
int CTavDatabase::CreateGroupsTable() { return BuildTable(this, schema::kTables[4]); }
int CTavDatabase::CreateItemsTable() { return BuildTable(this, schema::kTables[5]); }
int CTavDatabase::CreateAppsTable() { return BuildTable(this, schema::kTables[6]); }
int CTavDatabase::CreateLinksTable() { return BuildTable(this, schema::kTables[7]); }
int CTavDatabase::CreateTargetsTable() { return BuildTable(this, schema::kTables[8]); }
