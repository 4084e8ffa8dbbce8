/*
 * Keeps one launchable program entry of the model, with its launch and display settings and an
 * owned list of CTargetObj children, and moves it between memory, the archive, a text report and
 * the AppPool table. Every store path recomputes the name hash first, and StoreFields also
 * refreshes the target count and makes the icon path UNC before the shared field exchange writes
 * the columns. Save updates the AppPool row found by Id, or falls back to Append, and then
 * reconciles the targets through the links table. Restore reads the row and then its linked
 * targets. Remove deletes the row, then the targets and items that refer to the application.
 */
#include "tavobj/application_obj.h"

#include <vector>

#include "model/child_lists.h"
#include "model/export_lines.h"
#include "model/link_rows.h"
#include "model/rows.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/process.h"
#include "tavobj/target_obj.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_recordset.h"

IMPLEMENT_SERIAL(CApplicationObj, CBrowsableObj, 1)

const char CApplicationObj::s_szAppPool[] = "AppPool";
// Column names of the AppPool table, used by DoExchange and by the seeks and walks below;
// s_szAppID is the key of the Id index and s_szHash the key of the Hash index.
const char CApplicationObj::s_szAppID[] = "AppId";
const char CApplicationObj::s_szHash[] = "Hash";
const char CApplicationObj::s_szDescription[] = "Description";
const char CApplicationObj::s_szShowMode[] = "ShowMode";
const char CApplicationObj::s_szPromptForArgs[] = "PromptForArgs";
const char CApplicationObj::s_szArguments[] = "Arguments";
const char CApplicationObj::s_szStartupFolder[] = "StartupFolder";
const char CApplicationObj::s_szIconPath[] = "IconPath";
const char CApplicationObj::s_szIconIndex[] = "IconIndex";
const char CApplicationObj::s_szHotKey[] = "HotKey";
const char CApplicationObj::s_szHelpText[] = "HelpText";
const char CApplicationObj::s_szNetworkMask[] = "NetworkMask";
const char CApplicationObj::s_szMeter[] = "Meter";
const char CApplicationObj::s_szMeterID[] = "MeterID";
const char CApplicationObj::s_szLoadLeveling[] = "LoadLeveling";
const char CApplicationObj::s_szTargets[] = "Targets";

namespace {

// Engine index numbers selected before a seek or walk: the AppPool index keyed by AppId, the
// AppPool index keyed by Hash, the Items index keyed by the application's Id, and the Targets
// index keyed by TargetID.
constexpr int kAppPoolByIdIndex = 16;
constexpr int kAppPoolByHashIndex = 17;
constexpr int kItemsByAppIdIndex = 15;
constexpr int kTargetsByIdIndex = 21;

}  // namespace

// m_pDb is set before Init, which leaves it alone; only Restore fills it in.
CApplicationObj::CApplicationObj() : m_pDb(nullptr) { Init(); }

// Deep copy: the targets are duplicated rather than shared, because the list owns and deletes its
// objects. The copy is tied to no database and gets no icons from the base copy.
CApplicationObj::CApplicationObj(const CApplicationObj& other)
    : CBrowsableObj(other),
      m_Hash(other.m_Hash),
      m_Description(other.m_Description),
      m_ShowMode(other.m_ShowMode),
      m_PromptForArgs(other.m_PromptForArgs),
      m_Arguments(other.m_Arguments),
      m_StartupFolder(other.m_StartupFolder),
      m_IconPath(other.m_IconPath),
      m_IconIndex(other.m_IconIndex),
      m_HotKey(other.m_HotKey),
      m_HelpText(other.m_HelpText),
      m_NetworkMask(other.m_NetworkMask),
      m_Meter(other.m_Meter),
      m_MeterID(other.m_MeterID),
      m_LoadLeveling(other.m_LoadLeveling),
      m_Targets(other.m_Targets),
      m_pDb(nullptr) {
  // AddListItem keeps each copy's ordinal and points the copy and its subtree at this object and
  // its configuration.
  model::AddCopies<CTargetObj>(this, &m_TargetList, other.m_TargetList);
}

// The target list owns its objects, so they are deleted here.
CApplicationObj::~CApplicationObj() { EmptyList(&m_TargetList); }

// Returns the object to a blank entry with a normal show mode. The targets are deleted here, so
// pointers to them held elsewhere become invalid. Parent, configuration and ordinal are kept;
// Invalidate clears those as well.
void CApplicationObj::Init() {
  m_Id = kUnassignedId;
  m_Hash = 0;
  m_Name.Empty();
  m_Description.Empty();
  m_ShowMode = SW_SHOWNORMAL;
  m_PromptForArgs = 0;
  m_Arguments.Empty();
  m_StartupFolder.Empty();
  m_IconPath.Empty();
  m_IconIndex = 0;
  m_HotKey = 0;
  m_HelpText.Empty();
  m_NetworkMask = 0;
  m_Meter = 0;
  m_MeterID.Empty();
  m_LoadLeveling = 0;
  m_Targets = 0;
  EmptyList(&m_TargetList);
}

void CApplicationObj::Invalidate() {
  Init();
  m_pParent = nullptr;
  m_pConfig = nullptr;
  m_Id = kUnassignedId;
  m_Ordinal = kUnassignedOrdinal;
  // An icon of the program this object was is wrong for whatever it becomes.
  SetIcon(nullptr, 0);
  SetIcon(nullptr, 1);
}

// Fills the cache for this size lazily. It first loads from the icon path at m_IconIndex, then
// from the first target's name at index 0. When the target's file gives an icon, that name becomes
// the icon path, so StoreFields saves it later. Each step runs only while the cache is still
// empty.
HICON CApplicationObj::GetIcon(int small) {
  if (!CBrowsableObj::GetIcon(small) && !m_IconPath.IsEmpty()) SetIcon(m_IconPath.GetIcon(m_IconIndex, small), small);
  if (!CBrowsableObj::GetIcon(small) && !m_TargetList.IsEmpty()) {
    const CPathSpec first(static_cast<CTargetObj*>(m_TargetList.GetHead())->GetName());
    if (SetIcon(first.GetIcon(0, small), small)) m_IconPath = first;
  }
  return CBrowsableObj::GetIcon(small);
}

// Returns 0 when a stored application already has `name`, compared without case, and 1 otherwise.
// A null name or an AppPool table that does not open also gives 1. Rows are found by the name's
// hash and then compared by name, because different names can share a hash. With `adopt`, this
// object is loaded from the matching row.
int CApplicationObj::CheckUnique(CZelDatabase* database, const char* name, int adopt) {
  if (name == nullptr) return 1;
  const CStringExt wanted(name);
  DWORD match = kUnassignedId;
  {
    model::SharedRecordset pool(database, s_szAppPool);
    if (!pool) return 1;
    model::WalkRowsWithKey(pool.get(), kAppPoolByHashIndex, s_szHash, wanted.Hash(), [&](CZelRecordset* row) {
      if (row->GetFieldInfo(s_szName).AsString().CompareNoCase(wanted) != 0) return model::Walk::kContinue;
      match = model::FieldDWord(row, s_szAppID);
      return model::Walk::kStop;
    });
  }
  if (match == kUnassignedId) return 1;
  if (adopt) Restore(database, match);
  return 0;
}

// Storing and loading list the fields in the same order, so a field added to one side must go at
// the same place on the other. The hash is recomputed before writing so that it matches the stored
// name.
void CApplicationObj::Serialize(CArchive& archive) {
  CBrowsableObj::Serialize(archive);
  if (archive.IsStoring()) {
    m_Hash = m_Name.Hash();
    archive << static_cast<const CString&>(m_Description) << m_ShowMode << m_NetworkMask
            << static_cast<const CString&>(m_StartupFolder) << static_cast<const CString&>(m_IconPath) << m_IconIndex
            << m_HotKey << static_cast<const CString&>(m_HelpText) << static_cast<const CString&>(m_Arguments)
            << m_PromptForArgs << m_Meter << static_cast<const CString&>(m_MeterID) << m_LoadLeveling << m_Hash
            << m_Targets;
  } else {
    archive >> m_Description >> m_ShowMode >> m_NetworkMask >> m_StartupFolder >> m_IconPath >> m_IconIndex >>
        m_HotKey >> m_HelpText >> m_Arguments >> m_PromptForArgs >> m_Meter >> m_MeterID >> m_LoadLeveling >>
        m_Hash >> m_Targets;
  }
  // Reading throws CArchiveException when an element is not a CTargetObj.
  model::SerializeChildList(archive, this, &m_TargetList, RUNTIME_CLASS(CTargetObj));
  // The loaded object starts without a parent; ResetParent also points every descendant at its
  // holder.
  if (archive.IsLoading()) ResetParent(nullptr);
}

// Writes an indented begin/end block. Description, help text, load leveling, hash and target count
// get no line, and the targets are not listed.
void CApplicationObj::Export(CFile& file, int indent) {
  const int inner = indent + 2;
  model::WriteLine(file, indent, model::FormatLabel(model::kBeginApplicationLine, m_Name.c_str()));
  model::WriteLine(file, inner, CStringExt(model::kNameLabel, nullptr));
  CBrowsableObj::Export(file, inner);
  model::WriteLine(file, inner, model::FormatLabel(model::kIconPathLine, m_IconPath.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kIconIndexLine, static_cast<int>(m_IconIndex)));
  model::WriteLine(file, inner, model::FormatLabel(model::kParametersLine, m_Arguments.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kStartInLine, m_StartupFolder.c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kShowModeLine, static_cast<int>(m_ShowMode)));
  model::WriteLine(file, inner, model::FormatLabel(model::kNetworkMaskLine, static_cast<int>(m_NetworkMask)));
  // The hotkey is written as a signed 32-bit number.
  model::WriteLine(file, inner, model::FormatLabel(model::kHotKeyLine, static_cast<long>(static_cast<LONG>(m_HotKey))));
  model::WriteLine(file, inner, model::FormatLabel(model::kPromptLine, model::BooleanWord(m_PromptForArgs).c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kMeteringLine, model::BooleanWord(m_Meter).c_str()));
  model::WriteLine(file, inner, model::FormatLabel(model::kMeteringIdLine, m_MeterID.c_str()));
  model::WriteLine(file, indent, CStringExt(model::kEndApplication, nullptr));
}

// One mapping serves both directions. LoadFields and StoreFields run it with a load or a store
// exchange, so each member stays bound to the same AppPool column.
void CApplicationObj::DoExchange(CZelFieldExchange* exchange) {
  ExchangeDWord(exchange, s_szAppID, m_Id);
  ExchangeDWord(exchange, s_szHash, m_Hash);
  ExchangeText(exchange, s_szName, m_Name);
  ExchangeText(exchange, s_szDescription, m_Description);
  ExchangeDWord(exchange, s_szShowMode, m_ShowMode);
  ExchangeWord(exchange, s_szPromptForArgs, m_PromptForArgs);
  ExchangeText(exchange, s_szArguments, m_Arguments);
  ExchangeText(exchange, s_szStartupFolder, m_StartupFolder);
  ExchangeText(exchange, s_szIconPath, m_IconPath);
  ExchangeWord(exchange, s_szIconIndex, m_IconIndex);
  ExchangeDWord(exchange, s_szHotKey, m_HotKey);
  ExchangeText(exchange, s_szHelpText, m_HelpText);
  ExchangeWord(exchange, s_szNetworkMask, m_NetworkMask);
  ExchangeWord(exchange, s_szMeter, m_Meter);
  ExchangeText(exchange, s_szMeterID, m_MeterID);
  ExchangeWord(exchange, s_szLoadLeveling, m_LoadLeveling);
  ExchangeWord(exchange, s_szTargets, m_Targets);
}

// Runs before every AppPool write. The hash follows the current name for the Hash index, and the
// target count is cast to WORD, so a count above 65535 wraps. The base assigns a new Id only when
// none is set.
void CApplicationObj::StoreFields(CZelRecordset* recordset) {
  m_Hash = m_Name.Hash();
  m_Targets = static_cast<WORD>(m_TargetList.GetCount());
  m_IconPath.MakeUNC(1);
  CBrowsableObj::StoreFields(recordset);
}

// Loads an icon from the first target only when there is neither an icon path nor a cached large
// icon; GetIcon then sets the icon path as a side effect.
void CApplicationObj::FetchIconPathFromTargets() {
  if (m_IconPath.IsEmpty() && !m_TargetList.IsEmpty() && !CBrowsableObj::GetIcon(0)) GetIcon(0);
}

// A new AppPool row gets the Id that StoreFields assigns. When the row cannot be written, no
// target is appended.
void CApplicationObj::Append(CZelDatabase* database) {
  FetchIconPathFromTargets();
  {
    model::SharedRecordset pool(database, s_szAppPool);
    if (!pool) return;
    pool->AddNew();
    StoreFields(pool.get());
    if (!model::UpdateRow(pool.get())) return;
  }
  // The AppPool recordset was released at the end of the block, before the targets write their own
  // rows.
  for (POSITION position = m_TargetList.GetHeadPosition(); position;) {
    static_cast<CTargetObj*>(m_TargetList.GetNext(position))->Append(database);
  }
}

// Updates the stored row when its Id is found; otherwise it appends everything. The pool is
// released first, because Append opens AppPool itself.
void CApplicationObj::Save(CZelDatabase* database) {
  {
    model::SharedRecordset pool(database, s_szAppPool);
    if (!pool) return;
    if (!IsValid() || !model::SeekById(pool.get(), kAppPoolByIdIndex, s_szAppID, m_Id)) {
      pool.Release();
      Append(database);
      return;
    }
    FetchIconPathFromTargets();
    StoreFields(pool.get());
    // A failed update does not stop the targets from being reconciled.
    model::UpdateRow(pool.get());
  }
  model::SharedRecordset links(database, CTargetObj::s_szLinks);
  if (!links) return;
  // A non-owning copy of the target list. Each target met through a link is taken out of it, so
  // the targets left afterwards have no link yet and are appended. Example: targets 5 and 8 are in
  // memory and links to 5 and 9 are stored. Target 5 is saved, the link to 9 and target row 9 are
  // deleted, and 8 is appended.
  CObList unmatched(m_TargetList);
  const bool walked =
      model::WalkLinksOf(links.get(), m_Id, model::kApplicationLink, [&](CZelRecordset* row, DWORD target_id) {
        if (auto* target = static_cast<CTargetObj*>(model::TakeById(&unmatched, target_id))) {
          target->Save(database);
          return model::Walk::kContinue;
        }
        // A target taken out of the application is gone from the store.
        model::DeleteCurrentRow(row);
        model::SharedRecordset targets(database, CTargetObj::s_szTargets);
        if (targets && model::SeekById(targets.get(), kTargetsByIdIndex, CTargetObj::s_szTargetID, target_id)) {
          model::DeleteCurrentRow(targets.get());
        }
        return model::Walk::kContinue;
      });
  // After an engine error the rows not yet walked are unknown: appending now could give a target
  // a second row.
  if (!walked) return;
  for (POSITION position = unmatched.GetHeadPosition(); position;) {
    static_cast<CTargetObj*>(unmatched.GetNext(position))->Append(database);
  }
}

// Loads the AppPool row of `id`, or of the current Id when `id` is unassigned. Without a valid Id
// no seek is made, and the row the recordset already stands on is read. Any failure leaves the Id
// unassigned and the linked targets unread.
void CApplicationObj::Restore(CZelDatabase* database, DWORD id) {
  m_pDb = database;
  if (id != kUnassignedId) m_Id = id;
  {
    model::SharedRecordset pool(database, s_szAppPool);
    if (!pool || (IsValid() && !model::SeekById(pool.get(), kAppPoolByIdIndex, s_szAppID, m_Id)) || !pool->Edit()) {
      m_Id = kUnassignedId;
      return;
    }
    LoadFields(pool.get());
  }
  // Targets are read through the links table after the pool recordset is released.
  model::RestoreLinkedTargets(database, this, model::kApplicationLink);
}

// Only a stored object does anything. When its AppPool row cannot be found or deleted, no target
// or item is touched.
void CApplicationObj::Remove(CZelDatabase* database) {
  if (!IsValid()) return;
  {
    model::SharedRecordset pool(database, s_szAppPool);
    if (!pool || !model::SeekById(pool.get(), kAppPoolByIdIndex, s_szAppID, m_Id) ||
        !model::DeleteCurrentRow(pool.get())) {
      return;
    }
  }
  // The rows are gathered first and removed afterwards, so that a row that cannot be deleted
  // never brings the walk back to itself.
  std::vector<DWORD> target_ids, item_ids;
  {
    model::SharedRecordset links(database, CTargetObj::s_szLinks);
    if (links) {
      model::WalkLinksOf(links.get(), m_Id, model::kApplicationLink, [&](CZelRecordset*, DWORD target_id) {
        target_ids.push_back(target_id);
        return model::Walk::kContinue;
      });
    }
    model::SharedRecordset items(database, CItemObj::s_szItems);
    if (items) {
      model::WalkRowsWithKey(items.get(), kItemsByAppIdIndex, CItemObj::s_szAppID, m_Id, [&](CZelRecordset* row) {
        item_ids.push_back(model::FieldDWord(row, s_szID));
        return model::Walk::kContinue;
      });
    }
  }
  // Each scratch object carries only the Id that is passed to its Remove.
  for (DWORD target_id : target_ids) {
    CTargetObj scratch;
    scratch.SetId(target_id);
    scratch.Remove(database);
  }
  for (DWORD item_id : item_ids) {
    CItemObj scratch;
    scratch.SetId(item_id);
    scratch.Remove(database);
  }
}
