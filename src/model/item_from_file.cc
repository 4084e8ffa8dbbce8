// CItemObj made from files: a program or document path, a shortcut, a smart link.
#include <string>

#include "platform/code_page.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/platform/shell_link.h"
#include "tavobj/platform/smart_link.h"
#include "tavobj/target_obj.h"

namespace {

// The links' readers take texts of at most this many characters, terminator included.
constexpr int kLinkTextCapacity = 260;

// A text getter's result, or false when the call failed.
template <typename Call>
bool ReadText(Call call, CString* text) {
  // The zeroed buffer means that a getter which succeeds without writing anything still yields an
  // empty, terminated text.
  char buffer[kLinkTextCapacity] = {};
  // On failure `*text` is left unchanged, so callers only assign a member after a successful read.
  if (FAILED(call(buffer, kLinkTextCapacity))) return false;
  *text = buffer;
  return true;
}

}  // namespace

CItemObj::CItemObj(CPathSpec path) {
  Init();
  // Shortcut and PIF files are checked first, then smart links. Each builder returns early, so
  // only one of them fills the item.
  if (path.IsLinkFile() || path.IsPifFile()) {
    FromShortcut(path);
    return;
  }
  if (path.IsSmartLink()) {
    FromSmartLink(path);
    return;
  }
  CPathSpec program(path);
  // For a document such as a text file with an associated program, that program becomes the
  // target. The document path becomes the arguments, and the item takes the document's file name.
  if (!path.LooksLikeExecutable()) {
    const CPathSpec associated = path.GetAssociatedExe();
    // With no associated program, the path itself stays the target.
    if (!associated.IsEmpty()) {
      program = associated;
      m_Arguments = path;
      m_Name = path.GetFileName();
    }
  }
  // The internal name is used only when the document case set no name.
  if (m_Name.IsEmpty()) m_Name = program.GetInternalName();
  // The target is added even for a missing program; the description and icon are read only when
  // the program exists.
  AddTarget(new CTargetObj(program, nullptr));
  if (program.Exists()) {
    m_Description = program.GetFileDescription();
    GetIcon(0);
  }
}

void CItemObj::FromShortcut(CPathSpec path) {
  // The name is set before any COM call, so a shortcut that cannot be loaded still gives an item
  // named after its file, with no target.
  m_Name = path.GetFileName();
  ComHeld<IShellLinkA> link;
  ComHeld<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.out())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.out())) ||
      FAILED(file->Load(platform::AnsiToWide(path.c_str()).c_str(), STGM_READ))) {
    return;
  }
  CString target;
  // A link without a file-system target answers with an empty text, which names no program.
  if (ReadText([&](char* buffer, int size) { return link->GetPath(buffer, size, nullptr, SLGP_UNCPRIORITY); },
               &target) &&
      !target.IsEmpty()) {
    AddTarget(new CTargetObj(target, nullptr));
  }
  // `text` is reused by every read; each member changes only when its own getter succeeded.
  CString text;
  if (ReadText([&](char* buffer, int size) { return link->GetDescription(buffer, size); }, &text)) {
    m_Description = text;
  }
  if (ReadText([&](char* buffer, int size) { return link->GetArguments(buffer, size); }, &text)) m_Arguments = text;
  WORD hot_key = 0;
  if (SUCCEEDED(link->GetHotkey(&hot_key))) m_HotKey = hot_key;
  int icon_index = 0;
  if (ReadText([&](char* buffer, int size) { return link->GetIconLocation(buffer, size, &icon_index); }, &text)) {
    m_IconPath = text;
    // The index is narrowed to WORD, so an icon location index of -1 is stored as 65535.
    m_IconIndex = static_cast<WORD>(icon_index);
  }
  int show_command = 0;
  if (SUCCEEDED(link->GetShowCmd(&show_command))) m_ShowMode = static_cast<DWORD>(show_command);
  if (ReadText([&](char* buffer, int size) { return link->GetWorkingDirectory(buffer, size); }, &text)) {
    m_StartupFolder = text;
  }
}

void CItemObj::FromSmartLink(CPathSpec path) {
  m_Name = path.GetFileName();
  ComHeld<ISmartLink> link;
  // If the smart link object cannot be created, the item keeps only its name.
  if (FAILED(CoCreateInstance(CLSID_SmartLink, nullptr, CLSCTX_INPROC_SERVER, IID_ISmartLink, link.out()))) return;
  {
    ComHeld<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return;
    // A file that cannot be loaded leaves the object holding no link, whose getters all fail: the
    // reads below then change nothing.
    file->Load(platform::AnsiToWide(path.c_str()).c_str(), STGM_READ);
  }
  CString text;
  if (ReadText([&](char* buffer, int size) { return link->GetDescription(buffer, size); }, &text)) {
    m_Description = text;
  }
  if (ReadText([&](char* buffer, int size) { return link->GetHelpText(buffer, size); }, &text)) m_HelpText = text;
  if (ReadText([&](char* buffer, int size) { return link->GetWorkingDirectory(buffer, size); }, &text)) {
    m_StartupFolder = text;
  }
  if (ReadText([&](char* buffer, int size) { return link->GetArguments(buffer, size); }, &text)) m_Arguments = text;
  DWORD value = 0;
  if (SUCCEEDED(link->GetFlags(&value))) {
    // Each flag bit gives an independent 0 or 1. For example, a value with only kSmartLinkMetered
    // set gives m_Meter 1 and the other two 0.
    m_Meter = (value & kSmartLinkMetered) ? 1 : 0;
    m_PromptForArgs = (value & kSmartLinkPromptForArgs) ? 1 : 0;
    m_LoadLeveling = (value & kSmartLinkLoadLeveling) ? 1 : 0;
  }
  if (SUCCEEDED(link->GetHotKey(&value))) m_HotKey = value;
  if (SUCCEEDED(link->GetShowCmd(&value))) m_ShowMode = value;
  int icon_index = 0;
  if (ReadText([&](char* buffer, int size) { return link->GetIconLocation(buffer, size, &icon_index); }, &text)) {
    m_IconPath = text;
    m_IconIndex = static_cast<WORD>(icon_index);
  }
  DWORD count = 0;
  // A failed count means no targets are read, but the list below is still emptied.
  if (FAILED(link->GetTargetCount(&count))) count = 0;
  // Any targets already on the item are dropped, so the list holds only the link's targets.
  EmptyList(&m_Targets);
  for (DWORD index = 0; index < count; ++index) {
    // An unreadable target is skipped and the later indexes are still read, so fewer than `count`
    // targets can result.
    if (!ReadText([&](char* buffer, int size) { return link->GetTarget(index, buffer, size); }, &text)) continue;
    auto* target = new CTargetObj(text, nullptr);
    DWORD ordinal = 0;
    // The ordinal is set only when it could be read; otherwise the target keeps whatever its
    // constructor gave it.
    if (SUCCEEDED(link->GetTargetOrdinal(index, &ordinal))) target->SetOrdinal(static_cast<WORD>(ordinal));
    AddTarget(target);
  }
}
