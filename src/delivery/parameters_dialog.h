// The parameters dialog of an item launch: asks the person for the arguments to pass to the
// program, starting from the item's own.
//
// Template 11032, caption "Specify Parameters", 245 x 62 dialog units, "MS Sans Serif" 8 point.
// Its controls exist in memory from construction, with their texts and places (kLayout), so that
// a host shows them as laid out here: the prompt, the edit control kParametersEdit (at most
// kMaxParameters characters), OK (IDOK, the default button) and Cancel (IDCANCEL).
#ifndef TAVOBJ_DELIVERY_PARAMETERS_DIALOG_H_
#define TAVOBJ_DELIVERY_PARAMETERS_DIALOG_H_

#include "tavobj/platform/dialog.h"
#include "tavobj/platform/host_ui.h"

namespace delivery {

class CParametersDialog : public CDialog {
 public:
  static constexpr UINT kTemplateId = 11032;
  static constexpr int kParametersEdit = 15000;
  static constexpr int kPromptStatic = -1;  // the id of static texts
  static constexpr int kMaxParameters = 128;
  static constexpr const char* kCaption = "Specify Parameters";
  static constexpr const char* kFont = "MS Sans Serif";
  static constexpr int kFontPoints = 8;
  static constexpr int kWidth = 245, kHeight = 62;  // dialog units

  // One control: id, text, and its rectangle in dialog units.
  struct Control {
    int id;
    const char* text;
    int x, y, cx, cy;
  };
  static constexpr Control kLayout[] = {
      {kPromptStatic, "Please enter the &parameters to be passed:", 7, 7, 231, 9},
      {kParametersEdit, "", 7, 16, 231, 13},
      {IDOK, "OK", 135, 41, 50, 14},
      {IDCANCEL, "Cancel", 188, 41, 50, 14},
  };

  // `parameters` (null: empty) is the text the edit control starts with.
  CParametersDialog(CWnd* parent, const char* parameters);

  // The parameters: the text given, and after the dialog closed with OK the text entered.
  CString m_Parameters;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_PARAMETERS_DIALOG_H_
