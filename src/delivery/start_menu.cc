// Delivery of a configuration to the current user's program menu: a registry key per group, and a
// smart link per item, registered below its group's key or written as a file.
#include <algorithm>
#include <vector>

#include "delivery/start_menu_files.h"
#include "platform/code_page.h"
#include "platform/file_utility.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/platform/smart_link.h"
#include "tavobj/registry_key.h"
#include "tavobj/target_obj.h"

namespace {

constexpr UINT kProgramMenuKeyId = 11031;  // the program menu's key below the current user
constexpr UINT kDesktopGroupName = 11030;
constexpr UINT kPersonalGroupName = 11050;
constexpr const char kProgramsKey[] = "\\Programs";
// The number at the head of a group key's default value, written as the programs that read the
// keys expect it.
constexpr long kGroupValueTag = 0x20040000;


CStringExt DefaultRootKey() { return CStringExt(kProgramMenuKeyId, nullptr) + kProgramsKey; }

// Every node of `nodes`, in order, delivers itself below `key`.
void PopulateNodes(CObList* nodes, const char* key) {
  for (POSITION position = nodes->GetHeadPosition(); position;) {
    static_cast<CNodeObj*>(nodes->GetNext(position))->PopulateStartMenu(key);
  }
}

// A name that makes one file inside the folder it is joined to: not empty, no "." or "..", and no
// folder separator of either grammar.
bool IsPlainFileName(const CString& name) {
  return !name.IsEmpty() && name != "." && name != ".." && name.FindOneOf("\\/") < 0;
}

}  // namespace

namespace delivery {

bool IsUndeliveredName(const CString& name) {
  return name.CompareNoCase(CStringExt(kDesktopGroupName, nullptr)) == 0 ||
         name.CompareNoCase(CStringExt(kPersonalGroupName, nullptr)) == 0;
}

}  // namespace delivery

using delivery::IsUndeliveredName;

int CConfigurationObj::PopulateStartMenu(const char* root) {
  const CStringExt key = root ? CStringExt(root) : DefaultRootKey();
  CRegistryKey(HKEY_CURRENT_USER, key, nullptr).Close();
  PopulateNodes(&m_Nodes, key);
  return 1;
}

int CGroupObj::PopulateStartMenu(const char* parent_key) {
  if (!IsVisible()) return 0;
  if (IsUndeliveredName(m_Name)) return 1;
  CStringExt key = parent_key && *parent_key ? CStringExt(parent_key) : DefaultRootKey();
  key += "\\";
  key += m_Name;
  CRegistryKey group_key(HKEY_CURRENT_USER, key, nullptr);
  CString value;
  value.Format("%ld,%s", kGroupValueTag, m_Description.c_str());
  group_key.SetValue(nullptr, value);
  PopulateNodes(&m_Nodes, key);
  group_key.Close();
  return 1;
}

int CItemObj::PopulateStartMenu(const char* key) { return PopulateStartMenu(key, 0, 0); }

int CItemObj::PopulateStartMenu(const char* folder, int write_file, int shared) {
  if (folder == nullptr || m_Targets.IsEmpty()) return 0;
  ComHeld<ISmartLink> link;
  if (FAILED(CoCreateInstance(CLSID_SmartLink, nullptr, CLSCTX_INPROC_SERVER, IID_ISmartLink, link.out()))) return 0;
  if (m_IconPath.IsEmpty()) GetIcon(1);

  const DWORD flags = (IsValid() ? kSmartLinkStored : 0) | (m_Meter ? kSmartLinkMetered : 0) |
                      (m_PromptForArgs ? kSmartLinkPromptForArgs : 0) | (m_LoadLeveling ? kSmartLinkLoadLeveling : 0);
  link->SetFlags(flags);
  link->SetWorkingDirectory(m_StartupFolder);
  link->SetArguments(m_Arguments);
  link->SetHotKey(m_HotKey);
  link->SetShowCmd(m_ShowMode);
  link->SetIconLocation(m_IconPath, m_IconIndex);
  link->SetHelpText(m_HelpText);
  link->SetOwner(m_Id);
  link->ClearTargets();

  // The targets in ordinal order (list order among equal ordinals), each once, with its ordinal.
  std::vector<CTargetObj*> targets;
  for (POSITION position = m_Targets.GetHeadPosition(); position;) {
    targets.push_back(static_cast<CTargetObj*>(m_Targets.GetNext(position)));
  }
  std::stable_sort(targets.begin(), targets.end(),
                   [](const CTargetObj* a, const CTargetObj* b) { return a->GetOrdinal() < b->GetOrdinal(); });
  DWORD handed = 0;
  for (CTargetObj* target : targets) {
    if (FAILED(link->AddTarget(target->GetName()))) break;
    link->SetTargetOrdinal(handed++, target->GetOrdinal());
  }

  ComHeld<ISmartLinkRegistration> registration;
  if (SUCCEEDED(link->QueryInterface(IID_ISmartLinkRegistration, registration.out()))) {
    registration->SetFlags(flags);
    registration->SetString(m_Name, 0);
    registration->SetString(m_Description, 1);
    if (!write_file) registration->Register(HKEY_CURRENT_USER, folder);
  }
  ComHeld<IPersistFile> file;
  // The item's name becomes a file name inside `folder`; a name that would reach elsewhere writes
  // nothing.
  if (write_file && IsPlainFileName(m_Name) && SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.out()))) {
    platform::DirMakePath(folder);
    CPathSpec path(folder);
    path.Append(m_Name);
    // The extension follows the whole name, so a name with a dot in it comes back whole.
    path += shared ? ".qsl" : ".qpl";
    file->Save(platform::AnsiToWide(path.c_str()).c_str(), TRUE);
  }
  return 1;
}

namespace delivery {

int WriteStartMenuFiles(CNodeObj* node, const char* folder, int shared) {
  if (node == nullptr || folder == nullptr) return 0;
  if (node->IsKindOf(RUNTIME_CLASS(CItemObj))) return static_cast<CItemObj*>(node)->PopulateStartMenu(folder, 1, shared);
  CObList* nodes = node->GetNodes();
  if (nodes == nullptr) return 0;
  CPathSpec inner(folder);
  if (!node->IsKindOf(RUNTIME_CLASS(CConfigurationObj))) {
    if (!node->IsVisible() || IsUndeliveredName(node->GetName()) || !IsPlainFileName(node->GetName())) return 0;
    inner.Append(node->GetName());
  }
  int written = 0;
  for (POSITION position = nodes->GetHeadPosition(); position;) {
    written += WriteStartMenuFiles(static_cast<CNodeObj*>(nodes->GetNext(position)), inner, shared);
  }
  return written;
}

}  // namespace delivery
