// CNetworkObj: a network recipient (user, group, organisation, workstation or server) to which a
// node of a configuration applies. Each is one row of the Rights table, tied to its node through
// the OwnerId column. Callers read and write the members directly.
#ifndef TAVOBJ_NETWORK_OBJ_H_
#define TAVOBJ_NETWORK_OBJ_H_

#include "tavobj/browsable_obj.h"

class CNetworkObj : public CBrowsableObj {
  DECLARE_SERIAL(CNetworkObj)

 public:
  // Kinds of recipient (m_Type).
  enum RecipientType : WORD { kUser = 1, kGroup = 2, kOrganisation = 3, kWorkstation = 4, kServer = 5 };
  static constexpr int kAddressSize = 26;

  static const char s_szRights[];   // "Rights", the table
  static const char s_szAddress[];  // "Address"
  static const char s_szServer[];   // "Server"
  static const char s_szSite[];     // "Site"
  static const char s_szNetType[];  // "NetType"
  static const char s_szFlags[];    // "Flags"

  CNetworkObj();
  CNetworkObj(const char* name, CBrowsableObj* parent);
  // The base part (links, Id, Ordinal, Name), then every member including all 26 address bytes.
  CNetworkObj(const CNetworkObj& other);

  void Serialize(CArchive& archive) override;
  void Export(CFile& file, int indent) override;
  // Id, OwnerId (the parent's Id on store, 0 without a parent; ignored on load), Name, Ordinal,
  // Type, Address, Server, Site, NetType, Flags.
  void DoExchange(CZelFieldExchange* exchange) override;

  // Writes this recipient into its Rights row. The owning node's synchronisation leaves the shared
  // cursor on that row; when the cursor stands elsewhere the row is sought by Id, and a recipient
  // without a row is appended.
  void Save(CZelDatabase* database) override;
  // Loads the row with `id` (or, for kUnassignedId with no Id of its own, the row under the shared
  // cursor). No row: the Id becomes unassigned.
  void Restore(CZelDatabase* database, DWORD id) override;
  // Adds a row with a fresh Id and the parent's Id as OwnerId.
  void Append(CZelDatabase* database) override;
  // Deletes this recipient's row (the one under the shared cursor when it is this recipient's,
  // else the one found by Id). A recipient that was never stored deletes nothing.
  void Remove(CZelDatabase* database) override;

  WORD m_Type;
  BYTE m_Address[kAddressSize];
  CStringExt m_Server;
  CStringExt m_Site;
  WORD m_NetType;
  DWORD m_Flags;

 protected:
  void Init();
};

#endif  // TAVOBJ_NETWORK_OBJ_H_
