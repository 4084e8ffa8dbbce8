/*
 * Builds the parameters dialog from its fixed caption and control layout, and exchanges the edit
 * control's text with m_Parameters, at most kMaxParameters characters.
 */
#include "delivery/parameters_dialog.h"

namespace delivery {

CParametersDialog::CParametersDialog(CWnd* parent, const char* parameters)
    : CDialog(kTemplateId, parent), m_Parameters(parameters) {
  SetWindowText(kCaption);
  for (const Control& control : kLayout) AddControl(control.id)->SetWindowText(control.text);
}

void CParametersDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kParametersEdit, m_Parameters);
  DDV_MaxChars(dx, m_Parameters, kMaxParameters);
}

}  // namespace delivery
