#include "tavobj/app_pool_obj.h"

#include <memory>

#include "model/link_rows.h"
#include "model/rows.h"
#include "tavobj/application_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/module.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/image_list.h"
#include "tavobj/platform/list_ctrl.h"
#include "tavobj/target_obj.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_lock.h"
#include "tavobj/zel_recordset.h"
#include "util/exe_header.h"
#include "util/program_codes.h"

IMPLEMENT_SERIAL(CAppPoolObj, CBrowsableObj, 1)

namespace {

// Ends of the program part of an unquoted command line, looked for in this order.
constexpr const char* kProgramExtensions[] = {".exe", ".com"};
constexpr int kExtensionLength = 4;

constexpr int kAppPoolByNameIndex = 18;
constexpr int kApplicationIconId = 14003;  // the module's program-item icon
constexpr int kListIconSize = 16;
constexpr int kImageListGrowth = 16;

// The platform codes of the files that ExtractTgtInfo classifies by their name alone.
UINT PlatformByName(const CPathSpec& program) {
  if (program.IsBatchFile()) return util::kPlatformBatch;
  if (program.IsLinkFile()) return util::kPlatformShortcut;
  if (program.IsPifFile()) return util::kPlatformPif;
  return util::kPlatformNone;
}

}  // namespace

CAppPoolObj::CAppPoolObj() : m_pVersionInfo(nullptr) {}

CAppPoolObj::~CAppPoolObj() { FreeVersionInfo(); }

void CAppPoolObj::FreeVersionInfo() {
  delete[] m_pVersionInfo;
  m_pVersionInfo = nullptr;
}

int CAppPoolObj::IsEmpty(CZelDatabase* database) {
  model::SharedRecordset pool(database, CApplicationObj::s_szAppPool);
  if (!pool) return 1;
  return pool->GetRecordCount() > 0 ? 0 : 1;
}

int CAppPoolObj::SplitCommandLine(const char* text, CPathSpec& program, CStringExt& arguments) {
  program.Empty();
  arguments.Empty();
  const CString given(text);
  // A program of this host named by its absolute path ("/usr/bin/env -i") is taken as written:
  // "/" separates its folders rather than starting an option, and its names differ by case.
  const int quoted = given.GetLength() > 0 && given[0] == '"' ? 1 : 0;
  if (given.GetLength() > quoted && given[quoted] == '/') {
    const int end = quoted ? given.Find('"', 1) : given.Find(' ');
    if (end < 0) {
      if (quoted) return 0;
      program = given;
      return 1;
    }
    program = given.Mid(quoted, end - quoted);
    arguments = given.Mid(end + quoted);
    return 1;
  }
  CString lowered(given);
  lowered.MakeLower();
  if (lowered.GetLength() > 0 && lowered[0] == '"') {
    const int closing = lowered.Find('"', 1);
    if (closing < 0) return 0;
    program = lowered.Mid(1, closing - 1);
    arguments = lowered.Mid(closing + 1);
    return 1;
  }
  int end = -1;
  for (const char* extension : kProgramExtensions) {
    const int found = lowered.Find(extension);
    if (found >= 0) {
      end = found + kExtensionLength;
      break;
    }
  }
  if (end < 0) end = lowered.FindOneOf(" /");
  if (end < 0) {
    program = given;
    return 1;
  }
  program = lowered.Left(end);
  arguments = lowered.Mid(end);
  return 1;
}

DWORD CAppPoolObj::FindCurrApp(CZelDatabase* database, const CPathSpec& program, CTargetObj** target) {
  DWORD target_id = kUnassignedId;
  if (CTargetObj::IsUnique(database, program, &target_id) || target_id == kUnassignedId) return kUnassignedId;
  DWORD application_id = kUnassignedId;
  {
    model::SharedRecordset links(database, CTargetObj::s_szLinks);
    if (!links) return kUnassignedId;
    model::WalkRowsWithKey(links.get(), model::kLinksByTargetIndex, CTargetObj::s_szTargetID, target_id,
                           [&](CZelRecordset* row) {
                             if (model::FieldDWord(row, s_szType) != model::kApplicationLink) {
                               return model::Walk::kContinue;
                             }
                             application_id = model::FieldDWord(row, s_szOwnerID);
                             return model::Walk::kStop;
                           });
  }
  if (application_id == kUnassignedId || target == nullptr) return application_id;
  auto found = std::make_unique<CTargetObj>();
  found->Restore(database, target_id);
  if (!found->IsValid()) return application_id;
  found->ExtractInfo(program);
  *target = found.release();
  return application_id;
}

void CAppPoolObj::ExtractAppInfo(CApplicationObj* application, const CPathSpec& program) {
  application->m_IconPath = program;
  CStringExt name;
  if (m_pVersionInfo) name = program.GetVersionInfo("InternalName", m_pVersionInfo);
  if (name.IsEmpty()) name = program.GetFileName();
  name.MakeSentence();
  application->SetName(name);
  if (!m_pVersionInfo) return;
  CStringExt description = program.GetVersionInfo("ProductName", m_pVersionInfo);
  if (description.IsEmpty()) description = program.GetVersionInfo("FileDescription", m_pVersionInfo);
  application->m_Description = description;
}

void CAppPoolObj::ExtractTgtInfo(CTargetObj* target, const CPathSpec& program) {
  target->SetName(program);
  if (m_pVersionInfo) target->m_Version = program.GetVersionInfo("InternalName", m_pVersionInfo);
  target->m_Platform = 0;
  target->m_Machine = 0;
  if (!program.LooksLikeExecutable()) return;
  if (const UINT by_name = PlatformByName(program)) {
    target->m_Platform = by_name;
    return;
  }
  CFile file;
  const WORD signature = program.GetFileSignature(file);
  const DWORD length = file.IsOpen() ? static_cast<DWORD>(file.GetLength()) : 0;
  UINT platform = 0, machine = util::kMachine386;
  switch (signature) {
    case util::kSignatureMZ:
      platform = util::kPlatformDos;
      break;
    case util::kSignatureNE:
      platform = util::kPlatform16Bit;
      break;
    case util::kSignatureLE:
    case util::kSignatureLX:
    case util::kSignatureOE:
      platform = util::kPlatformLinear;
      break;
    case util::kSignaturePE:
      if (!util::ReadPeCodes(file, &platform, &machine)) platform = machine = 0;
      break;
    case 0:
      // No old header: a program of this host is classified as file inspection does; anything
      // else is not a program the pool knows.
      platform = program.GetFileType();
      if (platform == util::kPlatformElf || platform == util::kPlatformScript) {
        machine = program.GetMachineType();
      } else {
        platform = machine = 0;
      }
      break;
    default:
      machine = 0;
      break;
  }
  target->m_Platform = platform;
  target->m_Machine = machine;
  target->m_ByteCount = platform ? length : 0;
}

CTargetObj* CAppPoolObj::FindTarget(CApplicationObj* application, const CPathSpec& program) {
  CPathSpec wanted(program);
  wanted.MakeUNC(1);
  CObList* targets = application->GetTargets();
  for (POSITION position = targets->GetHeadPosition(); position;) {
    auto* target = static_cast<CTargetObj*>(targets->GetNext(position));
    CPathSpec stored(target->GetName());
    stored.MakeUNC(1);
    if (stored.CompareNoCase(wanted) == 0) return target;
  }
  return nullptr;
}

CApplicationObj* CAppPoolObj::LocateAppTarget(CZelDatabase* database, CStringExt& command_line,
                                              CTargetObj** target, int) {
  if (target) *target = nullptr;
  if (database == nullptr || command_line.IsEmpty()) return nullptr;
  CPathSpec program;
  CStringExt arguments;
  // An empty program (a command line of blanks, or "" in quotes) names nothing to register.
  if (!SplitCommandLine(command_line, program, arguments) || program.IsEmpty()) return nullptr;
  if (target) {
    command_line = arguments;
  } else {
    command_line = program;
  }

  if (program.IsLinkFile() || program.IsPifFile()) {
    CItemObj shortcut(program);
    CObList* shortcut_targets = shortcut.GetTargets();
    if (shortcut_targets->IsEmpty()) return nullptr;
    program = static_cast<CTargetObj*>(shortcut_targets->GetHead())->GetName();
  }

  const DWORD application_id = FindCurrApp(database, program, target);
  auto application = std::make_unique<CApplicationObj>();
  if (application_id != kUnassignedId) {
    application->Restore(database, application_id);
    if (target && *target) return application.release();
  }

  m_pVersionInfo = program.AllocVersionInfo();
  if (application_id == kUnassignedId) {
    ExtractAppInfo(application.get(), program);
    application->CheckUnique(database, application->GetName(), 1);
  }
  CTargetObj* found = target ? nullptr : FindTarget(application.get(), program);
  CTargetObj* chosen = found ? found : new CTargetObj;
  ExtractTgtInfo(chosen, program);
  FreeVersionInfo();
  if (!found) {
    application->AddTarget(chosen);
    if (application->GetTargets()->GetCount() > 1) application->m_LoadLeveling = 1;
  }

  if (application->IsValid()) {
    application->Save(database);
  } else {
    application->Append(database);
  }
  if (target) *target = new CTargetObj(*chosen);
  return application.release();
}

CItemObj* CAppPoolObj::CreateNewItem(CZelDatabase* database, const char* command_line) {
  if (database == nullptr || command_line == nullptr || *command_line == '\0') return nullptr;
  CStringExt arguments(command_line);
  CTargetObj* target = nullptr;
  std::unique_ptr<CApplicationObj> application(LocateAppTarget(database, arguments, &target, 0));
  if (!application) {
    delete target;
    return nullptr;
  }
  auto* item = new CItemObj(*application, 0);
  item->AddTarget(target);
  item->m_Arguments = arguments;
  return item;
}

void CAppPoolObj::PopulateListCtrl(CZelDatabase* database, CListCtrl& list, CImageList& images) {
  CZelReadLock lock(database);
  list.SetRedraw(FALSE);
  list.DeleteAllItems();
  images.DeleteImageList();
  model::SharedRecordset pool(database, CApplicationObj::s_szAppPool);
  const int count = pool ? static_cast<int>(pool->GetRecordCount()) : 0;
  images.Create(kListIconSize, kListIconSize, ILC_MASK, count + 1, kImageListGrowth);
  HICON icon = LoadTavIcon(kApplicationIconId, 1);
  images.Add(icon);
  DestroyIcon(icon);
  list.SetImageList(&images, LVSIL_SMALL);
  list.SetItemCount(count);
  if (pool) {
    pool->SelectIndex(kAppPoolByNameIndex);
    int index = 0;
    for (int more = pool->MoveFirst(); more && !pool->IsEOF() && pool->Edit(); more = pool->MoveNext()) {
      const DWORD id = model::FieldDWord(pool.get(), CApplicationObj::s_szAppID);
      const CString name = pool->GetFieldInfo(s_szName).AsString();
      list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_PARAM, index++, name, 0, 0, I_IMAGECALLBACK,
                      static_cast<LPARAM>(id));
    }
  }
  pool.Release();
  list.SetRedraw(TRUE);
}
