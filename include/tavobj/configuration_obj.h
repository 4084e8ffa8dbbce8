// CConfigurationObj: one desktop configuration, the root of an object tree and the unit that
// callers load from and write to the store.
//
// A configuration is a group whose children are its top-level groups and items. It adds its
// identity across installations (a GUID, column "ZELOID", set by the caller), its flags (active,
// roaming users, local data), a revision counter with the date of the last revision, the hash of
// its name, its registry policies, and a list of hidden nodes that is never stored. It is three
// rows with one Id (Desktops, Nodes with ParentId 0, Groups); its policies are Policies rows with
// its Id as ConfigId. Every object of its tree refers to it as its configuration, itself included.
//
// Save, Append, Remove and Restore are the whole-configuration operations: they take the store's
// write lock (Restore its read lock) for their whole run, so that another process sharing the store
// sees the configuration wholly before or wholly after, and they hold the nine tables open while
// they walk the tree. Each guarantees the default groups Startup, Wrapup and Desktop.
//
// Failures: the operations return nothing; afterwards the database's GetLastError() is 0 when the
// operation did its work, or tells why not: the lock's status when the lock was not granted (then
// nothing was done), an engine status when a read or write failed (the operation stopped there;
// for a write, the store keeps what the lock commits), kZdbCommitFailed when the work could not be
// committed (none of it is stored), kZdbDuplicateKey when Append meets a stored configuration of the
// same name hash or Id (nothing is written), kZdbDamaged when the stored tree is damaged (a ParentId
// cycle, a tree deeper than kMaxTreeDepth; Restore keeps what it read).
#ifndef TAVOBJ_CONFIGURATION_OBJ_H_
#define TAVOBJ_CONFIGURATION_OBJ_H_

#include "tavobj/group_obj.h"

class CPolicyObj;

class CConfigurationObj : public CGroupObj {
  DECLARE_SERIAL(CConfigurationObj)

 public:
  static const char s_szDesktops[];  // "Desktops", the table
  static const char s_szZELOID[];    // "ZELOID"
  static const char s_szIsActive[];  // "IsActive"
  static const char s_szRoaming[];   // "Roaming"
  static const char s_szLocal[];     // "Local"
  static const char s_szRevision[];  // "Revision"
  static const char s_szHash[];      // "Hash"
  static const char s_szRevDate[];   // "RevisionDate"

  // Bytes of RevisionDate: year (counted from 1900, low 8 bits), month (1 to 12), day, hour,
  // minute, second, then two zero bytes.
  static constexpr int kRevisionDateSize = 8;

  // Its own configuration, ordinal 0, inactive, roaming and local, revision 0, an all-zero GUID.
  CConfigurationObj();
  // The group part (node, recipients, the whole subtree), the name as last restored, GUID, flags,
  // revision, hash, revision date and a copy of every policy. No hidden nodes, no database, no
  // held tables; every object of the copy refers to the copy as its configuration.
  CConfigurationObj(const CConfigurationObj& other);
  // Deletes the policies, the hidden nodes and the subtree.
  ~CConfigurationObj() override;

  CObList* GetPolicies() override { return &m_Policies; }
  CObList* GetHiddenNodes() override { return &m_HiddenNodes; }
  void OnInspect(CWnd* parent) override {}

  int IsActive() const { return m_IsActive; }
  int IsRoaming() const { return m_Roaming; }
  int IsLocal() const { return m_Local; }
  // Each stores 1 for any non-zero argument, else 0.
  void SetActive(int active) { m_IsActive = active ? 1 : 0; }
  void SetRoaming(int roaming) { m_Roaming = roaming ? 1 : 0; }
  void SetLocal(int local) { m_Local = local ? 1 : 0; }
  // TRUE when the configuration is not active; SetStatus(non-zero) makes it inactive.
  BOOL GetStatus() const { return m_IsActive == 0; }
  void SetStatus(int inactive) { m_IsActive = inactive ? 0 : 1; }

  // The configuration's GUID. The library never makes one: the caller gives it.
  void SetZelOid(const GUID& guid) { m_ZelOid = guid; }
  const GUID& GetZelOid() const { return m_ZelOid; }
  DWORD GetRevision() const { return m_Revision; }
  DWORD GetHash() const { return m_Hash; }
  const BYTE* GetRevisionDate() const { return m_RevisionDate; }
  // The Name as last restored from the store.
  CStringExt GetStoredName() const { return m_StoredName; }
  // The database of the last Restore (not owned); null before.
  CZelDatabase* GetDb() const { return m_pDatabase; }

  // The top-level (or hidden) group named "Startup", "Wrapup", "Desktop" or "Personal" (any case),
  // or null. Deeper groups are not looked at.
  CGroupObj* GetStartup();
  CGroupObj* GetWrapup();
  CGroupObj* GetDesktop();
  CGroupObj* GetPersonal();
  // Adds a Startup, a Wrapup and a Desktop group, in this order at the end of the nodes, for each
  // name that no group of the tree has (at any depth, any case). With `fixed_ids` non-zero the
  // configuration's Id becomes 1 and the groups made here take the Ids 2, 3 and 4. "Personal" is
  // never made.
  void MakeDefaultGroups(int fixed_ids);
  // Sets the revision date from the current local time (18 May 1997, 01:01:01 when the time
  // cannot be had).
  void FillRevisionDate();

  // Whether `name` may be given to this configuration: not when it is empty; yes when it is the
  // current or the stored name (any case); otherwise not when a stored configuration with another
  // GUID has a name of the same hash. With `owner` given, the GUID of the stored configuration the
  // name's hash led to is copied there (zeros when none did).
  int IsUnique(CZelDatabase* database, const char* name, GUID* owner);
  // The name of the stored configuration with `guid`, or empty.
  static CStringExt GetDesktopName(CZelDatabase* database, const GUID& guid);

  // Delivers the whole configuration to the program menu (src/delivery/start_menu.cc): the key
  // `root` (null: string 11031 followed by "\Programs") is made under the current user, then every
  // top-level node delivers itself below it. Returns 1.
  int PopulateStartMenu(const char* root) override;
  // Archive form: the group part, then ZELOID (16 bytes), IsActive, Roaming, Local, Revision,
  // Hash, the stored name, and the policies. Loading makes every object of the tree refer to this
  // configuration and to the object that holds it. The revision date and the hidden nodes are
  // not archived.
  void Serialize(CArchive& archive) override;
  // The configuration block of the report; nothing for a configuration without an Id.
  void Export(CFile& file, int indent) override;
  // On the Desktops table: ZELOID, Id, Name, IsActive, Roaming, Local, Revision, Hash,
  // RevisionDate; on Groups the group's exchange; on any other table the node's.
  void DoExchange(CZelFieldExchange* exchange) override;
  // On the Desktops table the name's hash is refreshed first.
  void StoreFields(CZelRecordset* recordset) override;

  // Under the write lock: makes the default groups; a configuration with a Desktops row gets its
  // revision raised by 1 and dated, its rows rewritten and its stored tree and policies brought in
  // step with memory (rows of deleted objects removed, new objects appended); one without a
  // Desktops row is appended.
  void Save(CZelDatabase* database) override;
  // Under the read lock: loads the configuration with `id` (kUnassignedId: its Id, or when it has
  // none, its GUID) with its whole tree and its policies, remembers the database and the stored
  // name, and makes the default groups. Not stored: the Id becomes unassigned. Restore adds to the
  // lists the object has; it is meant for a fresh configuration.
  void Restore(CZelDatabase* database, DWORD id) override;
  // Under the write lock: makes the default groups and stores the configuration, its tree and its
  // policies as new rows (revision 1; a configuration without an Id takes one from the Nodes
  // table).
  void Append(CZelDatabase* database) override;
  // Under the write lock: deletes the configuration (found by Id, or by GUID when it has none)
  // with its policies and every row of its tree; the objects in memory are not changed.
  void Remove(CZelDatabase* database) override;

 private:
  void Init();
  // The top-level or hidden group named by string `name_id`.
  CGroupObj* GetTopGroup(UINT name_id);
  // Hold the nine tables open for a whole-configuration operation, and give them back.
  void GetAllRecordsets(CZelDatabase* database);
  void ReleaseAllRecordsets(CZelDatabase* database);
  // The operations' work under their locks.
  void SaveLocked(CZelDatabase* database);
  void AppendLocked(CZelDatabase* database);
  void RestoreLocked(CZelDatabase* database, DWORD id);
  void RemoveLocked(CZelDatabase* database);
  // Brings the Policies rows in step with the policy list.
  void SavePolicies(CZelDatabase* database);
  // True when a stored configuration has this configuration's name hash or Id (reported as
  // kZdbDuplicateKey), so that Append would make a second one.
  bool IsAlreadyStored(CZelDatabase* database);

  CStringExt m_StoredName;
  GUID m_ZelOid;
  WORD m_IsActive;
  WORD m_Roaming;
  WORD m_Local;
  DWORD m_Revision;
  DWORD m_Hash;
  BYTE m_RevisionDate[kRevisionDateSize];
  CObList m_Policies;
  CObList m_HeldRecordsets;  // CZelRecordset*, not owned: references held during an operation
  CZelDatabase* m_pDatabase;
  CObList m_HiddenNodes;
};

#endif  // TAVOBJ_CONFIGURATION_OBJ_H_
