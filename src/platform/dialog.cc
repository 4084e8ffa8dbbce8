#include "tavobj/platform/dialog.h"

#include <string>

#include "tavobj/platform/host_ui.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

thread_local CWnd* focus_window = nullptr;

}  // namespace

CWnd::~CWnd() {
  if (focus_window == this) focus_window = nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
  auto control = m_Controls.find(id);
  return control == m_Controls.end() ? nullptr : control->second.get();
}

CWnd* CWnd::SetFocus() {
  CWnd* previous = focus_window;
  focus_window = this;
  return previous;
}

CWnd* CWnd::GetFocus() { return focus_window; }

CWnd* CWnd::AddControl(int id) {
  auto control = std::make_unique<CWnd>();
  control->m_nID = id;
  CWnd* added = control.get();
  m_Controls[id] = std::move(control);
  return added;
}

CDataExchange::CDataExchange(CWnd* dialog, BOOL save_and_validate)
    : m_bSaveAndValidate(save_and_validate), m_pDlgWnd(dialog) {}

CWnd* CDataExchange::PrepareCtrl(int id) {
  if (m_bFailed) return nullptr;
  m_idLastControl = id;
  m_bEditLastControl = FALSE;
  CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  if (!control) Fail();
  return control;
}

CWnd* CDataExchange::PrepareEditCtrl(int id) {
  CWnd* control = PrepareCtrl(id);
  if (control) m_bEditLastControl = TRUE;
  return control;
}

void CDataExchange::Fail() {
  if (m_bFailed) return;
  m_bFailed = TRUE;
  CWnd* control = m_pDlgWnd && m_idLastControl ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr;
  if (control) control->SetFocus();
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  if (!dx || dx->HasFailed()) return;
  CWnd* control = dx->PrepareEditCtrl(id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) {
    control->GetWindowText(value);
  } else {
    control->SetWindowText(value);
  }
}

BOOL CDialog::UpdateData(BOOL save_and_validate) {
  CDataExchange exchange(this, save_and_validate);
  DoDataExchange(&exchange);
  return exchange.HasFailed() ? FALSE : TRUE;
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int count) {
  if (!dx || dx->HasFailed() || !dx->m_pDlgWnd) return;
  CWnd* control = dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl);
  if (!dx->m_bSaveAndValidate) {
    if (control) control->LimitText(count);
    return;
  }
  if (value.GetLength() <= count) return;
  AfxMessageBox(("Enter no more than " + std::to_string(count) + " characters.").c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}

int CDialog::DoModal() { return HostUI::Current()->RunModal(this); }
