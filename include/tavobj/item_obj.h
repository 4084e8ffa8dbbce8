// CItemObj: a program item, the leaf of a configuration tree that starts a program.
//
// An item is a node (type 1) with the launch settings of one program (arguments, a prompt for
// them, a startup folder, metering and load-levelling switches), the id of the application of the
// pool it was made from, and its own ordered list of targets: alternative command lines for the
// same program, tried one after another at launch. It owns its targets. Callers read and write the
// members directly.
//
// Items are made empty, by copy, from a name and a parent, from an application of the pool, from
// a file path, from a shortcut file and from a smart-link file. None of these reports failure: what
// cannot be read keeps its previous value.
//
// Rows: one Nodes row (the node part), one Items row, and one Links row of Type 0 per target. The
// Targets rows belong to the application pool; an item never writes them, and a target that has
// no Targets row (never registered in the pool) is dropped when the item is restored.
#ifndef TAVOBJ_ITEM_OBJ_H_
#define TAVOBJ_ITEM_OBJ_H_

#include <vector>

#include "tavobj/node_obj.h"
#include "tavobj/path.h"

class CApplicationObj;
class CTargetObj;

class CItemObj : public CNodeObj {
  DECLARE_SERIAL(CItemObj)

 public:
  static const char s_szItems[];          // "Items", the table
  static const char s_szAppID[];          // "AppId"
  static const char s_szArguments[];      // "Arguments"
  static const char s_szPromptForArgs[];  // "PromptForArgs"
  static const char s_szMeter[];          // "Meter"
  static const char s_szStartupFolder[];  // "StartupFolder"
  static const char s_szLoadLeveling[];   // "LoadLeveling"

  // An empty item.
  CItemObj();
  // The node part, the item's members (LastRunTarget included) and a copy of every target.
  CItemObj(const CItemObj& other);
  // A node with that name and parent, and nothing else.
  CItemObj(const char* name, CBrowsableObj* parent);
  // The application's id, name and launch settings; with `copy_targets` non-zero a copy of each of
  // its targets, in its order.
  CItemObj(CApplicationObj& application, int copy_targets);
  // An item for the file `path`:
  //  - a shortcut or program information file (.lnk, .pif): FromShortcut;
  //  - a smart-link file (.qsl, .qpl): FromSmartLink;
  //  - a program (by its extension, or a file this host can execute): one target for it;
  //  - a document: one target for the program associated with its type, the document's path as
  //    the arguments and its file name as the item's name; without an association the document
  //    itself is the target.
  // An item still without a name takes the program's internal name. When the program exists, its
  // file description becomes the description and its large icon is fetched.
  explicit CItemObj(CPathSpec path);
  ~CItemObj() override;

  // Fills the item from a shortcut or program information file: the name is the file's name; the
  // target (only when the link names one), description, arguments, hot key, icon location, show
  // command and working folder are taken when they can be read. Targets are added to those the
  // item has. A file that cannot be loaded leaves only the name.
  void FromShortcut(CPathSpec path);
  // Fills the item from a smart-link file through the smart-link component: the name is the file's
  // name; description, help text, working folder, arguments, flags, hot key, show command and icon
  // location are taken when they can be read; the item's targets are replaced by the link's, each
  // with its ordinal. A file that cannot be loaded leaves the name and an empty target list.
  void FromSmartLink(CPathSpec path);

  CObList* GetTargets() override { return &m_Targets; }
  // The node's icon of that size; else the first target from which an icon of that size loads,
  // whose command line then becomes the icon path (index 0). With none the icon path is emptied.
  HICON GetIcon(int small) override;

  // Starts the item's program (src/delivery/item_launch.cc). With PromptForArgs set, the parameters
  // dialog asks for the arguments first (the item's Arguments as its text); a dialog closed other
  // than with OK ends the launch with its result and tries nothing. The targets are then tried in
  // turn from the one after the target that started last, or at random with LoadLeveling, until
  // Execute starts one; each that fails is reported to the event service (kAlertLaunchFailed and its
  // path). Returns 1 when a target started (it becomes the last run target), 2 when none did or
  // there are none (message 11002 is shown then).
  long OnOpen(CWnd* parent) override;

  // Delivers the item under the program-menu key `key`: the same as PopulateStartMenu(key, 0, 0).
  int PopulateStartMenu(const char* key) override;
  // Hands the item to the smart-link component (src/delivery/start_menu.cc): its settings, its
  // flags word (kSmartLink* bits), its name and description, and its targets in ordinal order, each
  // with its ordinal. With `write_file` 0 the link is registered in the current user's registry
  // below the key `folder`; otherwise it is saved as the file `folder`\<name>.qsl (`shared`
  // non-zero) or .qpl, the folder made first. Returns 0 when `folder` is null, the item has no
  // targets, or the component cannot be created; otherwise 1 (what the component does with the
  // link is not looked at).
  virtual int PopulateStartMenu(const char* folder, int write_file, int shared);

  // Archive form: the node part, AppId, Arguments, PromptForArgs, Meter, StartupFolder,
  // LoadLeveling, LastRunTarget, then the targets. Loading brings the paths into local form.
  void Serialize(CArchive& archive) override;
  // The item block of the report: node lines, launch settings, targets, recipients.
  void Export(CFile& file, int indent) override;
  // On the Items table: Id, AppId, Arguments, PromptForArgs, Meter, StartupFolder, LoadLeveling;
  // on any other table the node's exchange.
  void DoExchange(CZelFieldExchange* exchange) override;
  // The startup folder in UNC form first, then the node's StoreFields.
  void StoreFields(CZelRecordset* recordset) override;

  // Rewrites the Items row and the Nodes row in place and brings the item's Links rows in step
  // with its targets (rows of removed targets deleted, new ones added). An item without any row
  // is appended; a row that is missing is added, and no row is ever written twice.
  void Save(CZelDatabase* database) override;
  // Loads the Nodes and Items rows (by Id, or from the rows under the shared cursors when the Id
  // is unassigned) and the targets that the item's Links rows name, then brings the paths into
  // local form. No Nodes or Items row: the Id becomes unassigned.
  void Restore(CZelDatabase* database, DWORD id) override;
  // Adds the Nodes row (with a new Id when the item has none), the Items row and a Links row for
  // every target that has an Id.
  void Append(CZelDatabase* database) override;
  // Deletes the Nodes row and the recipients' rows; then, when the Items row is there, that row and
  // the item's Links rows. Targets stay.
  void Remove(CZelDatabase* database) override;

  DWORD m_AppId;
  CStringExt m_Arguments;
  WORD m_PromptForArgs;
  WORD m_Meter;
  CPathSpec m_StartupFolder;
  WORD m_LoadLeveling;
  // One more than the ordinal of the target that started last; 0 when none did. Kept in memory
  // and in archives, never in the store.
  DWORD m_LastRunTarget;

 protected:
  // The launch's choice of the next target to try, or null when every target was tried (or none
  // is left to draw). `tried` holds the ordinals tried so far in this launch, `current` the ordinal
  // tried last (-1 before the first), `last` the item's LastRunTarget as the launch began. Without
  // load levelling the ordinals are taken in turn after `current`, wrapping to the lowest; with it
  // one is drawn at random among the ordinals of targets not tried yet, avoiding `last` - 1 while
  // others remain. Ordinals that no target has are never chosen; of targets sharing an ordinal the
  // first is the one tried. Each call costs one pass over the targets, whatever their number and
  // ordinals, and the current ordinal becomes the one chosen.
  CTargetObj* GetRunTarget(std::vector<WORD>& tried, int& current, int& last);
  // The first target with `ordinal` when that ordinal is not in `tried` (it is then added to it);
  // null otherwise.
  CTargetObj* ValidTgtOrdinal(std::vector<WORD>& tried, int ordinal);

  // The icon path, and the command line of an only target, adjusted to this machine.
  void ResolvePaths();
  // Type 1 and the item members at their initial values.
  void Init();

  CObList m_Targets;

 private:
  // Fetches the large icon when there is no icon path yet but a target to take it from.
  void FetchIconPathFromTargets();
  // Adds the Items row.
  void AppendItemsRow(CZelDatabase* database);
  // Adds a Links row for each target with an Id.
  void AppendLinkRows(CZelDatabase* database);
  // Deletes the Links rows of targets no longer in the list and adds rows for new ones.
  void SaveLinkRows(CZelDatabase* database);
};

#endif  // TAVOBJ_ITEM_OBJ_H_
