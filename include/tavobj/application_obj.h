// CApplicationObj: one program of the application pool, as the administrator knows it: a name,
// a description, the launch settings that an item made from it starts with, and its targets (the
// executables that run it on the site's machines and platforms).
//
// An application is one AppPool row (its Id is the AppId); each of its targets is a Targets row
// joined to it by a Links row of Type 1. Applications are found again by the hash of their name
// (CheckUnique), confirmed by a comparison of the whole name without regard to case. Callers read
// and write the members directly.
//
// Persistence: Append writes the AppPool row and every target (Links and Targets rows). Save
// rewrites the AppPool row and each remaining target's Targets row in place, deletes the Links and
// Targets rows of targets taken out of the list and appends the new ones. Remove deletes the row,
// the targets (with every Links row that names them, items' included) and every item made from
// the application.
#ifndef TAVOBJ_APPLICATION_OBJ_H_
#define TAVOBJ_APPLICATION_OBJ_H_

#include "tavobj/browsable_obj.h"
#include "tavobj/path.h"

class CTargetObj;

class CApplicationObj : public CBrowsableObj {
  DECLARE_SERIAL(CApplicationObj)

 public:
  static const char s_szAppPool[];        // "AppPool", the table
  static const char s_szAppID[];          // "AppId"
  static const char s_szHash[];           // "Hash"
  static const char s_szDescription[];    // "Description"
  static const char s_szShowMode[];       // "ShowMode"
  static const char s_szPromptForArgs[];  // "PromptForArgs"
  static const char s_szArguments[];      // "Arguments"
  static const char s_szStartupFolder[];  // "StartupFolder"
  static const char s_szIconPath[];       // "IconPath"
  static const char s_szIconIndex[];      // "IconIndex"
  static const char s_szHotKey[];         // "HotKey"
  static const char s_szHelpText[];       // "HelpText"
  static const char s_szNetworkMask[];    // "NetworkMask"
  static const char s_szMeter[];          // "Meter"
  static const char s_szMeterID[];        // "MeterID"
  static const char s_szLoadLeveling[];   // "LoadLeveling"
  static const char s_szTargets[];        // "Targets", the stored target count

  CApplicationObj();
  // Every member but the database pointer, and a copy of each target added with AddTarget.
  CApplicationObj(const CApplicationObj& other);
  // Deletes the targets.
  ~CApplicationObj() override;

  // Back to the state of a new object: initial values, no targets, no links, no Id or ordinal, no
  // cached icons.
  void Invalidate();

  CObList* GetTargets() override { return &m_TargetList; }
  // The cached icon of that size; else icon m_IconIndex of m_IconPath; else icon 0 of the first
  // target, whose command line then becomes m_IconPath. Null when there is none.
  HICON GetIcon(int small) override;
  long OnProperties(CWnd* parent, int page, int flags) override { return 2; }
  void OnInspect(CWnd* parent) override {}

  // 1 when no stored application has this name (found by its hash, confirmed without regard to
  // case), else 0; with `adopt` non-zero and a match, this object restores itself from it.
  int CheckUnique(CZelDatabase* database, const char* name, int adopt);

  void SetDb(CZelDatabase* database) { m_pDb = database; }
  // The database the application was restored from; null until then.
  CZelDatabase* GetDb() const { return m_pDb; }

  // Archive form: the browsable part, Description, ShowMode, NetworkMask, StartupFolder, IconPath,
  // IconIndex, HotKey, HelpText, Arguments, PromptForArgs, Meter, MeterID, LoadLeveling, Hash (of
  // the name, computed afresh when storing), Targets, then the targets. Loading relinks the targets.
  void Serialize(CArchive& archive) override;
  // The application block of the report; its targets are not written.
  void Export(CFile& file, int indent) override;
  // The seventeen AppPool columns.
  void DoExchange(CZelFieldExchange* exchange) override;
  // Hash of the name, the target count and the icon path in UNC form first.
  void StoreFields(CZelRecordset* recordset) override;

  void Save(CZelDatabase* database) override;
  // Remembers the database, then loads the AppPool row (by Id, or the row under the shared cursor
  // when the Id is unassigned) and the targets its Links rows name; a target without a Targets row
  // is dropped. No row: the Id becomes unassigned.
  void Restore(CZelDatabase* database, DWORD id) override;
  void Append(CZelDatabase* database) override;
  void Remove(CZelDatabase* database) override;

  DWORD m_Hash;
  CStringExt m_Description;
  DWORD m_ShowMode;
  WORD m_PromptForArgs;
  CStringExt m_Arguments;
  CStringExt m_StartupFolder;  // plain text here; items hold it as a path
  CPathSpec m_IconPath;
  WORD m_IconIndex;
  DWORD m_HotKey;
  CStringExt m_HelpText;
  WORD m_NetworkMask;
  WORD m_Meter;
  CStringExt m_MeterID;
  WORD m_LoadLeveling;
  WORD m_Targets;  // the target count stored in the row

 protected:
  // Initial values, and the targets deleted.
  void Init();

  CObList m_TargetList;
  CZelDatabase* m_pDb;

 private:
  // The large icon is fetched when there is no icon path yet but a target to take it from.
  void FetchIconPathFromTargets();
};

#endif  // TAVOBJ_APPLICATION_OBJ_H_
