// CTavDatabase: the desktop configuration store, a CZelDatabase whose schema is nine tables
// (Desktops, Policies, Rights, Nodes, Groups, Items, AppPool, Links, Targets) with 22 indexes
// numbered globally. Opening a file that holds no tables builds them.
#ifndef TAVOBJ_TAV_DATABASE_H_
#define TAVOBJ_TAV_DATABASE_H_

#include "tavobj/platform/types.h"
#include "tavobj/zel_database.h"

class CTavDatabase : public CZelDatabase {
  DECLARE_DYNAMIC(CTavDatabase)

 public:
  // Table numbers of the nine tables, in the order they are built.
  static constexpr WORD kDesktopsTable = 1;
  static constexpr WORD kPoliciesTable = 4;
  static constexpr WORD kRightsTable = 8;
  static constexpr WORD kNodesTable = 10;
  static constexpr WORD kGroupsTable = 13;
  static constexpr WORD kItemsTable = 14;
  static constexpr WORD kAppPoolTable = 16;
  static constexpr WORD kLinksTable = 19;
  static constexpr WORD kTargetsTable = 21;
  // The string id of the first table name (9100 + i for table i) and of the default file name.
  static constexpr UINT kFirstTableNameId = 9100;
  static constexpr UINT kFirstTableDisplayNameId = 9150;
  static constexpr UINT kDefaultFileNameId = 9000;
  static constexpr int kTableCount = 9;
  static constexpr int kIndexCount = 22;

  CTavDatabase() = default;

  // CZelDatabase::Open with the same arguments; a file without tables is built by Create().
  int Open(const char* path, int option2, int readOnly) override;
  // Builds the nine tables in order, stopping at the first that cannot be added (the tables
  // already added stay), then returns the engine's validation of the store.
  int Create() override;
  // Does nothing: a new store holds no configuration.
  void Populate(const GUID* configuration) {}

 protected:
  // One builder per table: fills the table's definition and appends it. 1 on success, else 0
  // with the engine status in GetLastError(). Virtual so that a derived store can replace one.
  virtual int CreateDesktopsTable();
  virtual int CreatePoliciesTable();
  virtual int CreateRightsTable();
  virtual int CreateNodesTable();
  virtual int CreateGroupsTable();
  virtual int CreateItemsTable();
  virtual int CreateAppsTable();
  virtual int CreateLinksTable();
  virtual int CreateTargetsTable();
};

#endif  // TAVOBJ_TAV_DATABASE_H_
