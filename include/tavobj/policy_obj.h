// CPolicyObj: one registry value that a configuration enforces on the machines it is delivered to.
//
// A policy names a root key, a subkey, a value name, a value type and the value's bytes (exactly
// what is written to the registry), the state handed to its enforcer, and its provider: the class
// id of the component that knows how to enforce it. It is one row of the Policies table, tied to
// its configuration by ConfigId. Callers read and write the members directly and set the value
// through the SetValue family.
//
// Apply carries the policy out: through the provider's enforcer component when one can be created
// (the registry names it under HKEY_CLASSES_ROOT\CLSID\{provider}, value "Enforcer"; an enforcer
// is loaded only from a file no other user may write), and otherwise by writing the value into the
// registry itself.
#ifndef TAVOBJ_POLICY_OBJ_H_
#define TAVOBJ_POLICY_OBJ_H_

#include "tavobj/browsable_obj.h"
#include "tavobj/platform/object_list.h"
#include "tavobj/platform/types.h"

class CPolicyObj : public CBrowsableObj {
  DECLARE_SERIAL(CPolicyObj)

 public:
  static const char s_szPolicies[];   // "Policies", the table
  static const char s_szConfigID[];   // "ConfigId"
  static const char s_szPolicyID[];   // "PolicyId"
  static const char s_szProvider[];   // "Provider"
  static const char s_szKey[];        // "Key"
  static const char s_szSubKey[];     // "SubKey"
  static const char s_szValueName[];  // "ValueName"
  static const char s_szValueType[];  // "ValueType"
  static const char s_szValue[];      // "Value"
  static const char s_szState[];      // "State"
  static const char s_szEnforcer[];   // "Enforcer", the registry value that names an enforcer

  // Names of the root keys 0x80000000 to 0x80000006, and of any other value.
  static const char s_szClassesRoot[];    // "HKEY_CLASSES_ROOT"
  static const char s_szCurrentUser[];    // "HKEY_CURRENT_USER"
  static const char s_szLocalMachine[];   // "HKEY_LOCAL_MACHINE"
  static const char s_szUsers[];          // "HKEY_USERS"
  static const char s_szPerfData[];       // "HKEY_PERFROMANCE_DATA" (spelled so)
  static const char s_szCurrentConfig[];  // "HKEY_CURRENT_CONFIG"
  static const char s_szDynData[];        // "HKEY_DYN_DATA"
  static const char s_szUnknown[];        // "UNKNOWN"
  // Names of the value types 0 to 4 and 7 to 10 (any other type is s_szUnknown).
  static const char s_szNone[];           // "REG_NONE"
  static const char s_szString[];         // "REG_SZ"
  static const char s_szExpandString[];   // "REG_EXPAND_SZ"
  static const char s_szBinary[];         // "REG_BINARY"
  static const char s_szDWord[];          // "REG_DWORD"
  static const char s_szMultiString[];    // "REG_MULTI_SZ"
  static const char s_szResourceList[];   // "REG_RESOURCE_LIST"
  static const char s_szResourceDesc[];   // "REG_FULL_RESOURCE_DESCRIPTOR"
  static const char s_szResourceReqs[];   // "REG_RESOURCE_REQUIREMENTS_LIST"

  // The largest value SetValue(void*, size) takes, and so the largest the store keeps.
  static constexpr DWORD kMaxValueSize = 2048;

  // The name of root key `root`, or of value type `type` (s_szUnknown for any other value).
  static const char* RootKeyName(DWORD root);
  static const char* ValueTypeName(DWORD type);

  CPolicyObj();
  CPolicyObj(const char* name, CBrowsableObj* parent);
  // The base part, provider, root key, subkey, value name, value type, state, and a copy of the
  // value bytes.
  CPolicyObj(const CPolicyObj& other);
  ~CPolicyObj() override;

  // The value's bytes; none (null, size 0) when the value is empty.
  const BYTE* GetValue() const { return m_pValue; }
  DWORD GetValueSize() const { return m_ValueSize; }
  // Replaces the value by `size` bytes of `data`; a null `data` or a size above kMaxValueSize
  // leaves an empty value. The type is not changed.
  void SetValue(const void* data, DWORD size);
  // The text with its terminating zero (an empty value for null). The type is not changed.
  void SetValue(const char* text);
  // A 32-bit number, little-endian; the type becomes REG_DWORD (4).
  void SetValue(DWORD number);
  // Each string with its terminating zero, then one more zero (a single zero for an empty list);
  // the type becomes REG_MULTI_SZ (7). Not bound by kMaxValueSize (but a longer value is not
  // stored: see Save).
  void SetValue(CStringList& list);

  // Enforces the policy: through its enforcer when one can be created and accepts it, else by
  // writing the value under root key \ subkey (missing levels created) with the value name (empty:
  // the key's default value). 1 when the policy was enforced. 0, with nothing written, when the
  // value's bytes do not fit its type (a number that is not 4 bytes, a text without its
  // terminating zero, a list without its final zero), when the root key is 0 and no enforcer took
  // the policy, or when the registry refuses the write.
  virtual int Apply();
  // 1 when the name contains the marker "|Defaults|" (case-sensitive).
  int IsConfigurable() const;

  // Archive form: the browsable part, Provider (16 bytes), Key (4 bytes), SubKey, ValueName,
  // ValueType, the value's length, State, then the value's bytes when there are any.
  void Serialize(CArchive& archive) override;
  // The policy block of the report: name, ordinal, state, class id, root key, subkey, value name,
  // type, and the value in hexadecimal, 40 bytes to a line.
  void Export(CFile& file, int indent) override;
  // Value, ConfigId (the configuration's Id when stored; ignored on load), PolicyId, Provider, Key,
  // Ordinal, SubKey, ValueName, ValueType, State. A stored value longer than kMaxValueSize loads as
  // an empty value.
  void DoExchange(CZelFieldExchange* exchange) override;

  // Writes the policy into its Policies row: the row under the shared cursor when it is this
  // policy's (the configuration's walk leaves it there), else the row found by PolicyId; a policy
  // without a row is appended. A value longer than kMaxValueSize is not written (it would be cut):
  // nothing is, and the database's last error is kZdbBadArgument.
  void Save(CZelDatabase* database) override;
  // Loads the row with `id` (or, for kUnassignedId with no Id of its own, the row under the shared
  // cursor). No row: the Id becomes unassigned and the fields stay as they were.
  void Restore(CZelDatabase* database, DWORD id) override;
  // Adds a row (a new policy takes a new Id); a value too long to store is refused as by Save.
  void Append(CZelDatabase* database) override;
  // Deletes the policy's row. A policy that was never stored deletes nothing.
  void Remove(CZelDatabase* database) override;

  GUID m_Provider;
  DWORD m_Key;  // the root key, 0x80000000 to 0x80000006 (0: none)
  CStringExt m_SubKey;
  CStringExt m_ValueName;
  DWORD m_ValueType;  // a registry value type (REG_SZ, the default, is 1)
  WORD m_State;       // handed to the enforcer, not interpreted here

 protected:
  // Frees the value; for a size above 0 makes a zeroed buffer of that many bytes.
  void PrepareBuffer(DWORD size);

 private:
  void Init();
  // True when the value's bytes are a well-formed value of its type.
  bool ValueFitsType() const;
  // The enforcer's answer: true when it took the policy.
  bool EnforceThroughComponent();
  // True, with nothing written, when the value is too long to be stored (reported to `database`).
  bool RefuseUnstorableValue(CZelDatabase* database) const;

  BYTE* m_pValue;
  DWORD m_ValueSize;
};

#endif  // TAVOBJ_POLICY_OBJ_H_
