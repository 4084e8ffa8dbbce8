/*
 * CItemObj is a node that starts a program: on top of CNodeObj's fields it holds an application
 * Id, arguments, prompt, meter and load-leveling switches, a startup folder, the last-run target
 * and a list of CTargetObj targets. It is kept in an archive (Serialize), written as text (Export)
 * and stored in three tables: the Nodes row through CNodeObj's helpers, an Items row with the same
 * Id, and Links rows of type kItemLink that name its targets. Append and Restore handle the Nodes
 * row before the Items row, and Restore takes the targets from the Links rows. After each load,
 * ResolvePaths adjusts the icon path and a single target's command line to this machine.
 */
#include "tavobj/item_obj.h"

#include "model/child_lists.h"
#include "model/export_lines.h"
#include "model/link_rows.h"
#include "model/local_paths.h"
#include "model/rows.h"
#include "tavobj/application_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/target_obj.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_SERIAL(CItemObj, CNodeObj, 1)

const char CItemObj::s_szItems[] = "Items";
const char CItemObj::s_szAppID[] = "AppId";
const char CItemObj::s_szArguments[] = "Arguments";
const char CItemObj::s_szPromptForArgs[] = "PromptForArgs";
const char CItemObj::s_szMeter[] = "Meter";
const char CItemObj::s_szStartupFolder[] = "StartupFolder";
const char CItemObj::s_szLoadLeveling[] = "LoadLeveling";

namespace {

// Index of the Items table that SeekById uses to find an item's row by its Id.
constexpr int kItemsByIdIndex = 14;

}  // namespace

CItemObj::CItemObj() { Init(); }

// m_Targets is filled through model::AddCopies from the other item's list, and the destructor
// empties this list with EmptyList.
CItemObj::CItemObj(const CItemObj& other)
    : CNodeObj(other),
      m_AppId(other.m_AppId),
      m_Arguments(other.m_Arguments),
      m_PromptForArgs(other.m_PromptForArgs),
      m_Meter(other.m_Meter),
      m_StartupFolder(other.m_StartupFolder),
      m_LoadLeveling(other.m_LoadLeveling),
      m_LastRunTarget(other.m_LastRunTarget) {
  model::AddCopies<CTargetObj>(this, &m_Targets, other.m_Targets);
}

CItemObj::CItemObj(const char* name, CBrowsableObj* parent) : CNodeObj(name, parent) { Init(); }

// Takes the application's Id as m_AppId, along with its display and launch fields; a nonzero
// copy_targets also fills m_Targets from the application's targets.
CItemObj::CItemObj(CApplicationObj& application, int copy_targets) {
  Init();
  m_AppId = application.GetId();
  m_Name = application.GetName();
  m_ShowMode = application.m_ShowMode;
  m_NetworkMask = application.m_NetworkMask;
  m_IconPath = application.m_IconPath;
  m_IconIndex = application.m_IconIndex;
  m_HotKey = application.m_HotKey;
  m_HelpText = application.m_HelpText;
  m_Description = application.m_Description;
  m_Arguments = application.m_Arguments;
  m_PromptForArgs = application.m_PromptForArgs;
  m_StartupFolder = application.m_StartupFolder;
  m_Meter = application.m_Meter;
  m_LoadLeveling = application.m_LoadLeveling;
  if (copy_targets) model::AddCopies<CTargetObj>(this, &m_Targets, *application.GetTargets());
}

CItemObj::~CItemObj() { EmptyList(&m_Targets); }

// Runs after CNodeObj::Init in the constructors that call it, so m_Type ends as kItemNode rather
// than the base's kGroupNode.
void CItemObj::Init() {
  m_Type = kItemNode;
  m_AppId = kUnassignedId;
  m_PromptForArgs = 0;
  m_Meter = 0;
  m_LoadLeveling = 0;
  m_LastRunTarget = 0;
}

// The node's own icon comes first. Failing that, each target's name is tried in turn as the icon
// path with index 0, connected and adjusted to this machine, until SetIcon accepts one; the loop
// leaves m_IconPath set to the last name tried.
HICON CItemObj::GetIcon(int small) {
  if (HICON icon = CNodeObj::GetIcon(small)) return icon;
  for (POSITION position = m_Targets.GetHeadPosition(); position;) {
    m_IconPath = static_cast<CTargetObj*>(m_Targets.GetNext(position))->GetName();
    m_IconIndex = 0;
    m_IconPath.ConnectTo();
    m_IconPath.AdjustToLocalMachine();
    if (SetIcon(m_IconPath.GetIcon(0, small), small)) break;
  }
  // The cached icon decides what is kept: with one, m_IconPath stays as the target name that gave
  // it and is later stored; with none, the path and index are cleared so a failed guess is not
  // saved.
  HICON icon = CBrowsableObj::GetIcon(small);
  if (!icon) {
    m_IconPath.Empty();
    m_IconIndex = 0;
  }
  return icon;
}

void CItemObj::ResolvePaths() {
  model::LocalPathScope paths;  // the icon path is most often the only target's command line too
  model::AdjustToLocalMachine(&m_IconPath);
  // With zero or several targets only m_IconPath is adjusted and the targets keep their stored
  // command lines.
  if (m_Targets.GetCount() != 1) return;
  auto* target = static_cast<CTargetObj*>(m_Targets.GetHead());
  CPathSpec command_line(target->GetName());
  model::AdjustToLocalMachine(&command_line);
  target->SetName(command_line);
}

// Base fields come first, then the item fields in this fixed order, then the target list; storing
// and loading must keep the same order and types, or later fields are read from the wrong bytes.
void CItemObj::Serialize(CArchive& archive) {
  CNodeObj::Serialize(archive);
  if (archive.IsStoring()) {
    archive << m_AppId << static_cast<const CString&>(m_Arguments) << m_PromptForArgs << m_Meter
            << static_cast<const CString&>(m_StartupFolder) << m_LoadLeveling << m_LastRunTarget;
  } else {
    archive >> m_AppId >> m_Arguments >> m_PromptForArgs >> m_Meter >> m_StartupFolder >> m_LoadLeveling >>
        m_LastRunTarget;
  }
  model::SerializeChildList(archive, this, &m_Targets, RUNTIME_CLASS(CTargetObj));
  // Paths are adjusted only after the targets are read, since ResolvePaths looks at the target
  // list.
  if (archive.IsLoading()) ResolvePaths();
}

// The node lines, item lines, targets and recipients are indented two past the Begin and End
// lines; for indent 4 they get indent 6.
void CItemObj::Export(CFile& file, int indent) {
  const int inner = indent + 2;
  model::WriteLine(file, indent, model::FormatLabel(model::kBeginItemLine, m_Name.c_str()));
  CNodeObj::Export(file, inner);
  model::WriteLine(file, inner, model::FormatLabel(model::kParametersLine, m_Arguments.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kPromptLine, model::BooleanWord(m_PromptForArgs).c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kMeteringLine, model::BooleanWord(m_Meter).c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kStartInLine, m_StartupFolder.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kLoadLevelingLine, model::BooleanWord(m_LoadLeveling).c_str()));
  model::ExportAll(&m_Targets, file, inner);
  model::ExportAll(&m_Rights, file, inner);
  model::WriteLine(file, indent, CStringExt(model::kEndItem, nullptr));
}

// Only a recordset on the Items table gets the item columns. With no exchange, no recordset or
// another table, the CNodeObj columns are exchanged instead; the Id column ties the Items row to
// the Nodes row.
void CItemObj::DoExchange(CZelFieldExchange* exchange) {
  CZelRecordset* recordset = exchange ? exchange->GetRecordset() : nullptr;
  if (!recordset || !recordset->IsOnTable(s_szItems)) {
    CNodeObj::DoExchange(exchange);
    return;
  }
  ExchangeDWord(exchange, s_szID, m_Id);
  ExchangeDWord(exchange, s_szAppID, m_AppId);
  ExchangeText(exchange, s_szArguments, m_Arguments);
  ExchangeWord(exchange, s_szPromptForArgs, m_PromptForArgs);
  ExchangeWord(exchange, s_szMeter, m_Meter);
  ExchangeText(exchange, s_szStartupFolder, m_StartupFolder);
  ExchangeWord(exchange, s_szLoadLeveling, m_LoadLeveling);
}

// MakeUNC changes m_StartupFolder itself before any field is written, as CNodeObj::StoreFields
// does for the icon path.
void CItemObj::StoreFields(CZelRecordset* recordset) {
  m_StartupFolder.MakeUNC(1);
  CNodeObj::StoreFields(recordset);
}

// Runs only when the item has no icon path, has targets and has no cached large icon. GetIcon(0)
// then leaves m_IconPath set to a target name that yields an icon, or empty, before the row is
// written.
void CItemObj::FetchIconPathFromTargets() {
  if (m_IconPath.IsEmpty() && !m_Targets.IsEmpty() && !CBrowsableObj::GetIcon(0)) GetIcon(0);
}

// When an Items row is found by Id, that row is updated, the Nodes row is updated or appended if
// missing, and the Links rows are brought in step with the targets.
void CItemObj::Save(CZelDatabase* database) {
  {
    model::SharedRecordset items(database, s_szItems);
    if (!items) return;
    if (IsValid() && model::SeekById(items.get(), kItemsByIdIndex, s_szID, m_Id)) {
      FetchIconPathFromTargets();
      StoreFields(items.get());
      model::UpdateRow(items.get());
      // The Items recordset is given up before the Nodes and Links tables are worked on.
      items.Release();
      if (!SaveNodeRow(database)) AppendNodeRow(database);
      SaveLinkRows(database);
      return;
    }
  }
  // No Items row. An item with no row at all is appended whole; one whose Nodes row is there keeps
  // that row and gets the missing Items row, its Links rows brought in step, never doubled.
  if (!SaveNodeRow(database)) {
    Append(database);
    return;
  }
  FetchIconPathFromTargets();
  AppendItemsRow(database);
  SaveLinkRows(database);
}

// Writes a new item whole: the Nodes row with its recipients, then the Items row, then one Links
// row for each target that has an Id.
void CItemObj::Append(CZelDatabase* database) {
  if (!AppendNodeRow(database)) return;  // an Items row without its Nodes row would be no item
  FetchIconPathFromTargets();
  AppendItemsRow(database);
  AppendLinkRows(database);
}

// A failure to open the table or write the row is not reported to the caller.
void CItemObj::AppendItemsRow(CZelDatabase* database) {
  model::SharedRecordset items(database, s_szItems);
  if (!items) return;
  items->AddNew();
  StoreFields(items.get());
  model::UpdateRow(items.get());
}

void CItemObj::AppendLinkRows(CZelDatabase* database) {
  model::SharedRecordset links(database, CTargetObj::s_szLinks);
  if (!links) return;
  for (POSITION position = m_Targets.GetHeadPosition(); position;) {
    auto* target = static_cast<CTargetObj*>(m_Targets.GetNext(position));
    // A target without an Id has no Targets row a link could name.
    if (target->IsValid()) model::AddLinkRow(links.get(), m_Id, target->GetId(), model::kItemLink);
  }
}

// Brings the item's Links rows in step with m_Targets. A copy of the list loses each target whose
// row is met, rows naming no listed target are deleted, and the targets left over get new rows.
// With targets 5 and 7 and rows for 5 and 9, row 9 is deleted and a row for 7 is added.
void CItemObj::SaveLinkRows(CZelDatabase* database) {
  model::SharedRecordset links(database, CTargetObj::s_szLinks);
  if (!links) return;
  CObList unmatched(m_Targets);
  const bool walked = model::WalkLinksOf(links.get(), m_Id, model::kItemLink, [&](CZelRecordset* row, DWORD target_id) {
    if (model::TakeById(&unmatched, target_id)) return model::Walk::kContinue;
    model::DeleteCurrentRow(row);  // the target was taken out of the item
    return model::Walk::kContinue;
  });
  // After an engine error the rows not yet walked are unknown: adding now could double a link.
  if (!walked) return;
  for (POSITION position = unmatched.GetHeadPosition(); position;) {
    auto* target = static_cast<CTargetObj*>(unmatched.GetNext(position));
    if (target->IsValid()) model::AddLinkRow(links.get(), m_Id, target->GetId(), model::kItemLink);
  }
}

// Reads the Nodes row, then the Items row with the same Id, then the targets the Links rows name,
// and last adjusts the paths.
void CItemObj::Restore(CZelDatabase* database, DWORD id) {
  // Without its Nodes row the item is not there: the Items row under the shared cursor, whoever's
  // it is, must not be read in its place.
  if (!RestoreNodeRow(database, id)) return;
  {
    model::SharedRecordset items(database, s_szItems);
    // A missing table, a missing row or a failed Edit resets m_Id, so the item claims no Id whose
    // Items row it could not read, and no targets are restored.
    if (!items || !model::SeekById(items.get(), kItemsByIdIndex, s_szID, m_Id) || !items->Edit()) {
      m_Id = kUnassignedId;
      return;
    }
    LoadFields(items.get());
  }
  model::RestoreLinkedTargets(database, this, model::kItemLink);
  ResolvePaths();
}

// The Nodes row and its recipients' rows go first. The Links rows are deleted only once the Items
// row is; nothing more happens when the Items row is not found.
void CItemObj::Remove(CZelDatabase* database) {
  RemoveNodeRow(database);
  if (!IsValid()) return;
  {
    model::SharedRecordset items(database, s_szItems);
    if (!items || !model::SeekById(items.get(), kItemsByIdIndex, s_szID, m_Id) ||
        !model::DeleteCurrentRow(items.get())) {
      return;
    }
  }
  model::SharedRecordset links(database, CTargetObj::s_szLinks);
  if (links) model::DeleteLinksOf(links.get(), m_Id, model::kItemLink);
}
