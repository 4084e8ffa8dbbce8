// CBrowsableObj: the root of every persistent object of a desktop configuration.
//
// It gives each object an identity (a store-wide Id, an ordinal among its siblings, a name),
// links to its parent and to the configuration it belongs to, up to five owning child lists
// reached through virtual accessors, recursive search and re-linking over the whole tree, an
// icon cache, and the persistence protocol that every derived class implements against the
// record store: StoreFields / LoadFields / DoExchange map the object to rows, and Save, Restore,
// Append and Remove walk the object and its children.
//
// Ownership: an object owns the children in its lists (derived destructors empty them) and its
// two cached icons; the parent and configuration links never own. Callers own the root objects
// they create.
#ifndef TAVOBJ_BROWSABLE_OBJ_H_
#define TAVOBJ_BROWSABLE_OBJ_H_

#include "tavobj/platform/file.h"
#include "tavobj/platform/object.h"
#include "tavobj/platform/object_list.h"
#include "tavobj/platform/types.h"
#include "tavobj/string_ext.h"

class CArchive;
class CCmdUI;
class CConfigurationObj;
class CNetworkObj;
class CNodeObj;
class CPolicyObj;
class CTargetObj;
class CWnd;
class CZelDatabase;
class CZelFieldExchange;
class CZelRecordset;

// The Id of an object that has no row yet.
constexpr DWORD kUnassignedId = 0xFFFFFFFF;
// The ordinal of an object that has not entered a list yet.
constexpr WORD kUnassignedOrdinal = 0xFFFF;

class CBrowsableObj : public CCmdTarget {
  DECLARE_SERIAL(CBrowsableObj)

 public:
  // Column names shared by every table.
  static const char s_szID[];       // "Id"
  static const char s_szName[];     // "Name"
  static const char s_szOrdinal[];  // "Ordinal"
  static const char s_szOwnerID[];  // "OwnerId"
  static const char s_szType[];     // "Type"

  CBrowsableObj();
  // Name and parent link set; the configuration link stays unset until the object enters a list.
  CBrowsableObj(const char* name, CBrowsableObj* parent);
  // Copies the parent and configuration links, Id, Ordinal and Name. The copy is in no list and
  // starts with an empty icon cache, so that it never destroys an icon the source holds.
  CBrowsableObj(const CBrowsableObj& other);
  CBrowsableObj& operator=(const CBrowsableObj&) = delete;
  // Leaves the Id unassigned and destroys the cached icons; derived destructors empty their lists.
  ~CBrowsableObj() override;

  // Archive form: Id, Ordinal, Name.
  void Serialize(CArchive& archive) override;

  // Depth-first, pre-order search over this object and its lists 0 to 4. The id matches when it
  // is kUnassignedId or equals the object's Id; the name when it is null or equals the Name without
  // regard to case; the class when it is null or the object is of it. A configuration is never
  // the result.
  virtual CBrowsableObj* Find(DWORD id, const CRuntimeClass* runtime_class);
  virtual CBrowsableObj* Find(const char* name, const CRuntimeClass* runtime_class);

  // The child lists: null where the class has none.
  virtual CObList* GetNodes() { return nullptr; }
  virtual CObList* GetTargets() { return nullptr; }
  virtual CObList* GetRights() { return nullptr; }
  virtual CObList* GetPolicies() { return nullptr; }
  virtual CObList* GetHiddenNodes() { return nullptr; }

  virtual BOOL IsVisible() const { return TRUE; }
  virtual BOOL IsDraggable() const { return FALSE; }
  virtual BOOL IsHidden() const { return FALSE; }

  // The cached small icon when `small` is non-zero, else the large one; null when not cached.
  virtual HICON GetIcon(int small);
  // Destroys the icon cached at that size, caches `icon` (owned from now on) and returns TRUE
  // when it is not null.
  virtual BOOL SetIcon(HICON icon, int small);

  virtual void SetVisibility(int visible) {}
  // 2: nothing was opened.
  virtual long OnOpen(CWnd* parent) { return 2; }
  virtual long OnProperties(CWnd* parent, int page, int flags) { return 2; }
  virtual void OnInspect(CWnd* parent) {}
  virtual void OnUpdateUI(CCmdUI* command_ui) {}

  // Completes a line the caller has begun ("Name: ") with the name, then writes the ordinal line
  // at `indent`.
  virtual void Export(CFile& file, int indent);

  // Exchanges the persistent fields with the columns of the exchange's recordset; the base has none.
  virtual void DoExchange(CZelFieldExchange* exchange) {}
  // The base stores nothing.
  virtual void Save(CZelDatabase* database) {}
  virtual void Restore(CZelDatabase* database, DWORD id) {}
  virtual void Append(CZelDatabase* database) {}
  virtual void Remove(CZelDatabase* database) {}

  // Sets the configuration link here and in every descendant.
  virtual void SetConfig(CConfigurationObj* config);
  // Sets the parent link to `parent`, then makes every descendant point to the object holding it.
  virtual void ResetParent(CBrowsableObj* parent);
  // Unassigns the Id here and in every descendant. With `keep_targets` non-zero, the walk of a
  // list stops at the first target met in it, so that targets shared through the application
  // pool keep their Ids.
  virtual void InvalidateAll(int keep_targets);
  // Deletes the recipients of this object and of every descendant.
  virtual void StripRights();

  // Assigns an Id from the recordset's table when unassigned, then stores the fields.
  virtual void StoreFields(CZelRecordset* recordset);
  virtual void LoadFields(CZelRecordset* recordset);

  DWORD GetId() const { return m_Id; }
  void SetId(DWORD id) { m_Id = id; }
  WORD GetOrdinal() const { return m_Ordinal; }
  void SetOrdinal(WORD ordinal) { m_Ordinal = ordinal; }
  CStringExt GetName() const { return m_Name; }
  void SetName(const char* name) { m_Name = name; }
  CBrowsableObj* GetParent() const { return m_pParent; }
  void SetParent(CBrowsableObj* parent) { m_pParent = parent; }
  CConfigurationObj* GetConfig() const { return m_pConfig; }
  // The Id of the configuration link; 0 when there is none.
  DWORD GetConfigId() const;
  // The parent's Id; only for an object that has a parent.
  DWORD GetParentId() const { return m_pParent->GetId(); }
  BOOL IsValid() const { return m_Id != kUnassignedId; }

  // List `index` 0 to 4 (nodes, targets, rights, policies, hidden nodes); null otherwise.
  CObList* GetListByIndex(int index);
  // Adds `object` to one of this object's lists, which then owns it: the object takes this
  // object's configuration and this object as its parent (recursively), and an unassigned
  // ordinal becomes the list's next one. Null is ignored.
  void AddListItem(CObList* list, CBrowsableObj* object);
  // AddListItem on the list of nodes, targets, rights, policies or hidden nodes. A caller adds only
  // to a list that the class has.
  void AddNode(CNodeObj* node);
  void AddTarget(CTargetObj* target);
  void AddRecipient(CNetworkObj* recipient);
  void AddPolicy(CPolicyObj* policy);
  void AddHiddenNode(CNodeObj* node);
  // Deletes every object in the list, then empties it.
  static void EmptyList(CObList* list);
  // 0 for an empty list, else the largest ordinal in it plus 1 (truncated to 16 bits).
  static WORD GetNextOrdinal(CObList* list);

  static constexpr int kListCount = 5;

 protected:
  // True when this object answers a search whose key matched: of the class asked for (or any
  // class) and not a configuration.
  bool IsSearchResult(bool key_matches, const CRuntimeClass* runtime_class) const;

  DWORD m_Id;
  WORD m_Ordinal;
  CStringExt m_Name;
  HICON m_hLargeIcon;
  HICON m_hSmallIcon;
  CBrowsableObj* m_pParent;
  CConfigurationObj* m_pConfig;
};

#endif  // TAVOBJ_BROWSABLE_OBJ_H_
