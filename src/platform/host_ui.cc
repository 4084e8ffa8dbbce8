#include "tavobj/platform/host_ui.h"

#include <atomic>
#include <cstdio>

#include "tavobj/platform/dialog.h"

namespace {

HostUI headless_host;
std::atomic<HostUI*> installed_host{nullptr};

}  // namespace

int HostUI::DefaultButton(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},             {IDOK, IDCANCEL, IDCANCEL},  {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},        {IDYES, IDNO, IDNO},         {IDRETRY, IDCANCEL, IDCANCEL},
  };
  UINT buttons = type & 0xF;
  if (buttons > MB_RETRYCANCEL) buttons = MB_OK;
  UINT default_index = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  return kButtons[buttons][default_index];
}

int HostUI::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
  return DefaultButton(type);
}

int HostUI::RunModal(CDialog* dialog) {
  if (!dialog || !dialog->OnInitDialog()) return IDCANCEL;
  return dialog->UpdateData(TRUE) ? IDOK : IDCANCEL;
}

void HostUI::OutputDebugString(const char* text) { std::fprintf(stderr, "%s", text ? text : ""); }

HostUI* HostUI::Current() {
  HostUI* host = installed_host.load();
  return host ? host : &headless_host;
}

void HostUI::Install(HostUI* host) { installed_host.store(host); }

int AfxMessageBox(const char* text, UINT type, UINT) {
  HostUI* host = HostUI::Current();
  return host->ShowMessageBox(host->GetMainWindow(), text, host->GetAppName(), type);
}
