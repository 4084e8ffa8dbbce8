#include "tavobj/string_ext.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/ascii.h"
#include "tavobj/module.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/platform/resource.h"

namespace {

// Resource texts longer than this are cut; no text of the library comes near it.
constexpr int kMaxResourceText = 4096;

bool LoadFrom(HMODULE module, UINT id, CString* text) {
  char buffer[kMaxResourceText];
  if (::LoadString(module, id, buffer, sizeof buffer) <= 0) return false;
  *text = buffer;
  return true;
}

}  // namespace

CStringExt::CStringExt(UINT id, HMODULE module) { LoadString(id, module); }

void CStringExt::Append(const char* text) { *this += text; }

void CStringExt::Prepend(const char* text) { Insert(0, text); }

int CStringExt::Contains(const char* text) const { return Find(text ? text : "") >= 0 ? 1 : 0; }

int CStringExt::LoadString(UINT id, HMODULE module) {
  Empty();
  if (module) {
    HMODULE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    bool found = LoadFrom(module, id, this);
    AfxSetResourceHandle(previous);
    return found ? 1 : 0;
  }
  if (LoadFrom(AfxGetResourceHandle(), id, this)) return 1;
  for (int slot = 0; slot < kTavResourceSlots; ++slot) {
    HMODULE listed = GetTavResourceModule(slot);
    if (!listed) break;
    if (LoadFrom(listed, id, this)) return 1;
  }
  return 0;
}

void CStringExt::MakeSentence() {
  if (IsEmpty()) return;
  CString rest = Mid(1);
  rest.MakeLower();
  CString first = Left(1);
  first.MakeUpper();
  *this = first + rest;
}

// The number is read at 64 bits and saturated to the 32-bit range, as atol does where long has 32
// bits; narrowing it instead would wrap a large number around to an unrelated one.
LONG CStringExt::AsInt() const {
  long long value = std::strtoll(c_str(), nullptr, 10);
  return static_cast<LONG>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

float CStringExt::AsFloat() const { return static_cast<float>(std::atof(c_str())); }

DWORD CStringExt::Hash() const {
  DWORD h = 0;
  for (char c : str()) {
    h = (h << 4) + static_cast<unsigned char>(platform::ToUpper(c));
    DWORD g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

void CStringExt::SpacePad(int n) { *this = CString(' ', n); }

int CStringExt::MessageBox(UINT type, const char* caption) const {
  HostUI* host = HostUI::Current();
  HWND owner = host->GetMainWindow();
  if (owner) owner = host->GetLastActivePopup(owner);
  CString title = caption ? CString(caption) : host->GetAppName();
  int answer = host->ShowMessageBox(owner, c_str(), title, type | MB_SETFOREGROUND);
  if (owner) host->SetActiveWindow(owner);
  return answer;
}

void CStringExt::OutputDebug() const { HostUI::Current()->OutputDebugString(c_str()); }
