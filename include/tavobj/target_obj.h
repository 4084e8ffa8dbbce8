// CTargetObj: one executable behind an application or an item: a command line (the object's
// name) with what file inspection found out about the program it names.
//
// A target's own row is in the Targets table (its Id is the TargetId), written only through its
// application; a Links row joins it to each owner (Type 1 an application, 0 an item). Targets are
// shared through the application pool: the copy of a target in an item carries the same TargetId,
// so item and application rows name one Targets row. Stored command lines are in UNC form, and
// the Hash of that form finds a target again (IsUnique). Callers read and write the members
// directly.
#ifndef TAVOBJ_TARGET_OBJ_H_
#define TAVOBJ_TARGET_OBJ_H_

#include "tavobj/browsable_obj.h"

class CTargetObj : public CBrowsableObj {
  DECLARE_SERIAL(CTargetObj)

 public:
  static const char s_szTargets[];    // "Targets", the table
  static const char s_szLinks[];      // "Links", the table
  static const char s_szTargetID[];   // "TargetId"
  static const char s_szHash[];       // "Hash"
  static const char s_szCmdLine[];    // "CommandLine"
  static const char s_szPlatform[];   // "Platform"
  static const char s_szMachine[];    // "Machine"
  static const char s_szVersion[];    // "Version"
  static const char s_szByteCount[];  // "ByteCount"
  static const char s_szProdVer[];    // "ProductVersion", the version string a target keeps

  CTargetObj();
  // The base part, Hash, Platform, Machine, Version and ByteCount.
  CTargetObj(const CTargetObj& other);
  // Named `command_line` with parent `parent` (not owned, no list entered), then ExtractInfo.
  CTargetObj(const char* command_line, CBrowsableObj* parent);

  // The name becomes `command_line`. When the file it names exists: Platform, Machine, the
  // "ProductVersion" version string and the low 32 bits of the size come from the file; otherwise
  // nothing else changes. The hash is computed when the row is stored.
  void ExtractInfo(const char* command_line);

  // 1 when no stored target has this command line, in its UNC form or in its drive-mapped form
  // (each found by its hash, confirmed by a comparison of the whole text without regard to case);
  // else 0, with the TargetId of the first match in *id when `id` is not null. 1 for a store
  // without targets.
  static int IsUnique(CZelDatabase* database, const char* command_line, DWORD* id);

  // Archive form: the browsable part, then Hash (of the name, computed afresh when storing),
  // Platform, Machine, Version, ByteCount.
  void Serialize(CArchive& archive) override;
  // "Path: " with the command line, the ordinal, then the platform and machine words.
  void Export(CFile& file, int indent) override;
  // The Targets row: TargetId, CommandLine, Hash, Ordinal, Platform, Machine, Version, ByteCount.
  void DoExchange(CZelFieldExchange* exchange) override;
  // The command line is made UNC and kept so; Hash becomes the hash of that text.
  void StoreFields(CZelRecordset* recordset) override;

  // Writes the Targets row found by TargetId, or a new one.
  void Save(CZelDatabase* database) override;
  // Loads the Targets row of `id` (or, with kUnassignedId and no Id of its own, the row under the
  // shared cursor). No row: the Id becomes unassigned.
  void Restore(CZelDatabase* database, DWORD id) override;
  // Joins the target to its parent: a Links row (Type 1 under an application, 0 under anything
  // else) with the parent's Id as OwnerId; a target without an Id takes a new one from the Links
  // table. Under an application the Targets row is added too. A target without a parent writes
  // nothing: there is nothing to join it to.
  void Append(CZelDatabase* database) override;
  // Deletes every Links row that names the target, whoever owns it, then its Targets row.
  void Remove(CZelDatabase* database) override;

  DWORD m_Hash;
  DWORD m_Platform;
  DWORD m_Machine;
  CStringExt m_Version;
  DWORD m_ByteCount;

 private:
  void Init();
};

#endif  // TAVOBJ_TARGET_OBJ_H_
