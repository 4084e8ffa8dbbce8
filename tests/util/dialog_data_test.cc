#include "tavobj/dialog_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tavobj/platform/host_ui.h"

namespace {

constexpr int kPathControl = 100;
constexpr int kNameControl = 101;

// Records each message box instead of showing it.
class RecordingHost : public HostUI {
 public:
  int ShowMessageBox(HWND, const char* text, const char* caption, UINT type) override {
    boxes.push_back({text, caption, type});
    return IDOK;
  }
  struct Box {
    std::string text;
    std::string caption;
    UINT type;
  };
  std::vector<Box> boxes;
};

// A dialog with a path field that must name an existing file and a name field that must be filled,
// both exchanged without surrounding blanks.
class PathDialog : public CDialog {
 public:
  PathDialog() : CDialog(11032) {
    AddControl(kPathControl);
    AddControl(kNameControl);
  }
  CString m_strPath;
  CString m_strName;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text_Trim(dx, kPathControl, m_strPath);
    DDV_PathExists(dx, m_strPath);
    DDX_Text_Trim(dx, kNameControl, m_strName);
    DDV_MustFill(dx, m_strName);
  }
};

class DialogDataTest : public test::PlatformTest {
 protected:
  DialogDataTest() {
    WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
    root_.WriteFile("d/DOCS/NOTE.TXT", "exists");
    HostUI::Install(&host_);
  }
  ~DialogDataTest() override { HostUI::Install(nullptr); }

  void Type(int control, const char* text) { dialog_.GetDlgItem(control)->SetWindowText(text); }
  CString Text(int control) {
    CString text;
    dialog_.GetDlgItem(control)->GetWindowText(text);
    return text;
  }

  RecordingHost host_;
  PathDialog dialog_;
};

TEST_F(DialogDataTest, ValuesAreTrimmedBothWays) {
  dialog_.m_strPath = "  D:\\DOCS\\NOTE.TXT\t";
  dialog_.m_strName = " name ";
  ASSERT_TRUE(dialog_.UpdateData(FALSE));
  EXPECT_STREQ(Text(kPathControl), "D:\\DOCS\\NOTE.TXT");
  EXPECT_STREQ(Text(kNameControl), "name");

  Type(kPathControl, "\t d:\\docs\\note.txt  ");
  Type(kNameControl, "  typed name ");
  ASSERT_TRUE(dialog_.UpdateData(TRUE));
  EXPECT_STREQ(dialog_.m_strPath, "d:\\docs\\note.txt");
  EXPECT_STREQ(dialog_.m_strName, "typed name");
  EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(DialogDataTest, BlankRequiredFieldFailsWithItsMessageAndTheFocusOnIt) {
  Type(kPathControl, "");  // an empty path passes: the field is optional
  Type(kNameControl, " \t ");
  EXPECT_FALSE(dialog_.UpdateData(TRUE));
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.boxes[0].text, "You have left a required field empty.");
  EXPECT_EQ(host_.boxes[0].caption, "TAVOBJ");
  EXPECT_EQ(host_.boxes[0].type, MB_OK);
  EXPECT_EQ(CWnd::GetFocus(), dialog_.GetDlgItem(kNameControl));
}

TEST_F(DialogDataTest, MissingFileFailsWithItsNameAndEndsTheExchange) {
  Type(kPathControl, "D:\\DOCS\\ABSENT %s.TXT");
  Type(kNameControl, "");
  dialog_.m_strName = "unchanged";
  EXPECT_FALSE(dialog_.UpdateData(TRUE));
  ASSERT_EQ(host_.boxes.size(), 1u);  // the exchange ended: the name field was never checked
  EXPECT_EQ(host_.boxes[0].text,
            "D:\\DOCS\\ABSENT %s.TXT\nFile not found.\nPlease verify that the path and the file name are correct.");
  EXPECT_EQ(host_.boxes[0].type, MB_ICONEXCLAMATION | MB_OK | MB_SETFOREGROUND);
  EXPECT_EQ(CWnd::GetFocus(), dialog_.GetDlgItem(kPathControl));
  EXPECT_STREQ(dialog_.m_strName, "unchanged");
}

TEST_F(DialogDataTest, ChecksOnlyApplyWhileTheDialogIsRead) {
  dialog_.m_strPath = "D:\\DOCS\\ABSENT.TXT";
  dialog_.m_strName = "   ";
  EXPECT_TRUE(dialog_.UpdateData(FALSE));
  EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(DialogDataTest, ExchangeWithAMissingControlFails) {
  CDialog bare(1);
  CDataExchange dx(&bare, TRUE);
  CString value("kept");
  DDX_Text_Trim(&dx, 5, value);
  EXPECT_TRUE(dx.HasFailed());
  EXPECT_STREQ(value, "kept");
}

}  // namespace
