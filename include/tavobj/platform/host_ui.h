// HostUI: what the library asks of the program it runs in to show things to a person.
//
// The library has no windows of its own. A host (the configuration shell, the console) installs
// an implementation that shows real message boxes; without one, a headless default writes each
// box to standard error and answers with the box's default button, so that the agent and tests
// never block on a dialog.
#ifndef TAVOBJ_PLATFORM_HOST_UI_H_
#define TAVOBJ_PLATFORM_HOST_UI_H_

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/types.h"

// Message box types and results, with the platform's values.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class CDialog;

class HostUI {
 public:
  virtual ~HostUI() = default;

  // The host's main window, or null when it has none.
  virtual HWND GetMainWindow() { return nullptr; }
  // The window last active among `window`'s pop-ups (the window itself when none).
  virtual HWND GetLastActivePopup(HWND window) { return window; }
  virtual void SetActiveWindow(HWND window) {}
  // Shows a message box owned by `owner` (may be null) and returns the chosen button.
  virtual int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);
  // Runs `dialog` modally and returns the id of the button that closed it. A host calls
  // dialog->OnInitDialog() to fill the controls, shows them, and on OK closes the dialog with IDOK
  // only when dialog->UpdateData(TRUE) succeeds (otherwise it stays open). The headless default
  // fills and reads the controls as they are and answers IDOK, as a person pressing Enter would
  // (IDCANCEL when the read fails).
  virtual int RunModal(CDialog* dialog);
  // The application's name, the caption of boxes that have none.
  virtual CString GetAppName() { return "TAVOBJ"; }
  // The platform's debugger output.
  virtual void OutputDebugString(const char* text);
  // Shows the application's wait cursor until the matching EndWaitCursor (calls nest).
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}

  // The installed host (never null: the headless default when none was installed).
  static HostUI* Current();
  // Installs `host` (not owned; null restores the default).
  static void Install(HostUI* host);

  // The button a box of `type` takes when nobody answers it: its default button.
  static int DefaultButton(UINT type);
};

// Shows the wait cursor of the installed host for the life of the object.
class CWaitCursor {
 public:
  CWaitCursor() { HostUI::Current()->BeginWaitCursor(); }
  ~CWaitCursor() { HostUI::Current()->EndWaitCursor(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The application's message box: owned by the host's main window (none when it has none), with
// the application's name as caption. `help_id` is accepted for the framework's signature; there is
// no help system to show it. Returns the button chosen.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT help_id = 0);

#endif  // TAVOBJ_PLATFORM_HOST_UI_H_
