// Windows, dialogs and dialog data exchange: the framework pieces that dialogs of the suite use to
// move values between their controls and their members.
//
// CWnd is a window or control. Its operations are virtual: a host with real windows derives from
// it and forwards them to its controls; the base keeps everything in memory (a text, child
// controls by id, the focus of the calling thread), which is what tests and tavctl use.
//
// A dialog's DoDataExchange lists its controls with DDX_ (move a value) and DDV_ (validate a value)
// calls on one CDataExchange. When a check fails, CDataExchange::Fail puts the focus back on the
// control being exchanged and ends the exchange: every later DDX_/DDV_ call on that exchange does
// nothing, and UpdateData returns FALSE. (The exchange ends by this flag, not by an exception.)
#ifndef TAVOBJ_PLATFORM_DIALOG_H_
#define TAVOBJ_PLATFORM_DIALOG_H_

#include <map>
#include <memory>

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/object.h"
#include "tavobj/platform/types.h"

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The host's window behind this object; null for a window that lives in memory only.
  HWND m_hWnd = nullptr;

  // The child control with this id, or null.
  virtual CWnd* GetDlgItem(int id) const;
  // This window's id among its parent's children (0 for a top-level window).
  virtual int GetDlgCtrlID() const { return m_nID; }
  virtual void GetWindowText(CString& text) const { text = m_strText; }
  virtual void SetWindowText(const char* text) { m_strText = text; }
  // Gives the keyboard focus to this window; returns the window that had it (may be null).
  virtual CWnd* SetFocus();
  // The window of the calling thread that has the focus, or null.
  static CWnd* GetFocus();

  // In memory: adds a child control with `id` (replacing one with the same id), owned by this
  // window, and returns it.
  CWnd* AddControl(int id);

  // The most characters an edit control takes from the person typing (0: the platform's default).
  // In memory the limit is only recorded, for the host that shows the control.
  virtual void LimitText(int count) { m_nLimitText = count; }
  int GetLimitText() const { return m_nLimitText; }

 private:
  int m_nID = 0;
  int m_nLimitText = 0;
  CString m_strText;
  std::map<int, std::unique_ptr<CWnd>> m_Controls;
};

class CDataExchange {
 public:
  // `save_and_validate` TRUE: the controls are read into the values (and checked); FALSE: the
  // controls are filled from the values.
  CDataExchange(CWnd* dialog, BOOL save_and_validate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  int m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;

  // Records control `id` as the one being exchanged and returns it; a dialog without that control
  // fails the exchange and gives null.
  CWnd* PrepareCtrl(int id);
  CWnd* PrepareEditCtrl(int id);
  // Gives the focus back to the last prepared control and ends the exchange as failed.
  void Fail();
  BOOL HasFailed() const { return m_bFailed; }

 private:
  BOOL m_bFailed = FALSE;
};

// Moves `value` to the text of control `id` (filling) or the control's text to `value` (reading).
void DDX_Text(CDataExchange* dx, int id, CString& value);
// For the edit control exchanged last: while filling, its text limit becomes `count`; while
// reading, a value longer than `count` characters shows "Enter no more than <count> characters."
// and fails the exchange.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);

// A dialog made from a template of the resource modules. DoDataExchange lists its exchanges.
class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  explicit CDialog(UINT template_id, CWnd* parent = nullptr) : m_nIDTemplate(template_id), m_pParentWnd(parent) {}

  // Runs DoDataExchange in one direction (TRUE: read and check the controls); FALSE when a check
  // failed.
  BOOL UpdateData(BOOL save_and_validate = TRUE);
  // Shows the dialog modally through the installed host (HostUI::RunModal) and returns the id of
  // the button that closed it; the members hold what was entered when that is IDOK.
  int DoModal();
  // Fills the controls from the members before the dialog is shown.
  virtual BOOL OnInitDialog() { return UpdateData(FALSE); }
  UINT GetTemplateId() const { return m_nIDTemplate; }
  CWnd* GetParent() const { return m_pParentWnd; }

 protected:
  virtual void DoDataExchange(CDataExchange* dx) {}

 private:
  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
};

#endif  // TAVOBJ_PLATFORM_DIALOG_H_
