// Dialog data exchange and validation for the suite's dialogs: a path that must exist, a field
// that must be filled, and text exchanged without surrounding white space.
//
// Each is called from a dialog's DoDataExchange (platform/dialog.h). A failed check shows its
// message, gives the focus back to the control last exchanged, and ends the exchange.
#ifndef TAVOBJ_DIALOG_DATA_H_
#define TAVOBJ_DIALOG_DATA_H_

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/dialog.h"

// While the dialog is read: a value that is not empty and names no existing file shows message
// 11001 ("<value>\nFile not found. ...") with the exclamation icon and fails. An empty value passes.
void DDV_PathExists(CDataExchange* dx, const CString& value);
// While the dialog is read: a value that is empty or only white space shows message 11003 ("You
// have left a required field empty.") in the application's message box and fails.
void DDV_MustFill(CDataExchange* dx, const CString& value);
// DDX_Text for control `id`, with `value` trimmed of leading and trailing white space before the
// control is filled, and after it is read.
void DDX_Text_Trim(CDataExchange* dx, int id, CString& value);

#endif  // TAVOBJ_DIALOG_DATA_H_
