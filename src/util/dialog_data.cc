#include "tavobj/dialog_data.h"

#include "tavobj/path.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/string_ext.h"

namespace {

constexpr UINT kFileNotFoundMessage = 11001;
constexpr UINT kRequiredFieldMessage = 11003;

}  // namespace

void DDV_PathExists(CDataExchange* dx, const CString& value) {
  if (!dx || dx->HasFailed() || !dx->m_bSaveAndValidate) return;
  if (value.IsEmpty() || CPathSpec(value).Exists()) return;
  // The message names the value where its text has %s; the value is never read as a format.
  CStringExt message;
  message.LoadString(kFileNotFoundMessage);
  message.Replace("%s", value);
  message.MessageBox(MB_ICONEXCLAMATION | MB_OK);
  dx->Fail();
}

void DDV_MustFill(CDataExchange* dx, const CString& value) {
  if (!dx || dx->HasFailed() || !dx->m_bSaveAndValidate) return;
  CString trimmed(value);
  trimmed.Trim();
  if (!trimmed.IsEmpty()) return;
  CStringExt message;
  message.LoadString(kRequiredFieldMessage);
  AfxMessageBox(message, MB_OK, 0);
  dx->Fail();
}

void DDX_Text_Trim(CDataExchange* dx, int id, CString& value) {
  if (!dx || dx->HasFailed()) return;
  if (!dx->m_bSaveAndValidate) value.Trim();
  DDX_Text(dx, id, value);
  if (dx->m_bSaveAndValidate) value.Trim();
}
