#include "components/shell_link.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "components/pif_file.h"
#include "components/shell_link_file.h"
#include "platform/code_page.h"
#include "support/temp_dir.h"
#include "tavobj/platform/shell_link.h"

namespace {

std::string LinkFixture(const char* name) { return std::string(TAVOBJ_TEST_DATA_DIR) + "/lnk/" + name; }

// A shell-link object made through the component runtime, with its IPersistFile.
class ShellLinkTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(components::RegisterShellLinkClass(), S_OK);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link_)),
              S_OK);
    ASSERT_EQ(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)), S_OK);
  }
  void TearDown() override {
    if (file_) file_->Release();
    if (link_) {
      EXPECT_EQ(link_->Release(), 0u);
    }
    CoUninitialize();
  }

  HRESULT Load(const std::string& path) {
    return file_->Load(platform::AnsiToWide(path).c_str(), STGM_READ);
  }
  std::string Path(DWORD flags) {
    char buffer[MAX_PATH];
    link_->GetPath(buffer, MAX_PATH, nullptr, flags);
    return buffer;
  }
  template <class Getter>
  std::string Text(Getter getter) {
    char buffer[MAX_PATH] = "unchanged";
    EXPECT_EQ((link_->*getter)(buffer, MAX_PATH), S_OK);
    return buffer;
  }

  IShellLinkA* link_ = nullptr;
  IPersistFile* file_ = nullptr;
};

TEST_F(ShellLinkTest, ReadsEveryFieldOfAShortcut) {
  // Fields as lnkinfo prints them; show command and hot key checked against the bytes at 60 and 64.
  ASSERT_EQ(Load(LinkFixture("local.lnk")), S_OK);
  EXPECT_EQ(Path(SLGP_UNCPRIORITY), "C:\\Tools\\viewer.exe");
  // Wide texts come back in the host's UTF-8: an en dash and an e with acute.
  EXPECT_EQ(Text(&IShellLinkA::GetDescription), "Inventory viewer \xE2\x80\x93 caf\xC3\xA9");
  EXPECT_EQ(Text(&IShellLinkA::GetWorkingDirectory), "C:\\Tools");
  EXPECT_EQ(Text(&IShellLinkA::GetArguments), "/open inventory.tav");
  char icon[MAX_PATH];
  int index = -1;
  ASSERT_EQ(link_->GetIconLocation(icon, MAX_PATH, &index), S_OK);
  EXPECT_STREQ(icon, "C:\\Tools\\viewer.exe");
  EXPECT_EQ(index, 2);
  WORD hot_key = 0;
  int show = 0;
  ASSERT_EQ(link_->GetHotkey(&hot_key), S_OK);
  ASSERT_EQ(link_->GetShowCmd(&show), S_OK);
  EXPECT_EQ(hot_key, 0x0654);
  EXPECT_EQ(show, 3);
  WIN32_FIND_DATAA data;
  char path[MAX_PATH];
  ASSERT_EQ(link_->GetPath(path, MAX_PATH, &data, 0), S_OK);
  EXPECT_EQ(data.nFileSizeLow, 14848u);
  EXPECT_EQ(data.dwFileAttributes, 0x20u);
  EXPECT_STREQ(data.cFileName, "viewer.exe");
  EXPECT_EQ(data.ftCreationTime.dwHighDateTime, 0x01D00000u);
}

TEST_F(ShellLinkTest, TargetPathsOfEachKindOfLink) {
  setenv("TAVOBJ_LINK_HOME", "D:\\Home", 1);
  struct Case {
    const char* file;
    DWORD flags;
    const char* path;
    int show;
  } cases[] = {
      {"network.lnk", SLGP_UNCPRIORITY, "\\\\SERVER\\APPS\\calc\\calc.exe", 7},
      {"network.lnk", 0, "X:\\calc\\calc.exe", 7},
      {"envonly.lnk", 0, "D:\\Home\\bin\\tool.exe", 1},  // a stored 2 is not a show command: normal
      {"envonly.lnk", SLGP_RAWPATH, "%TAVOBJ_LINK_HOME%\\bin\\tool.exe", 1},
      {"idlist.lnk", SLGP_UNCPRIORITY, "C:\\Games\\cards.exe", 1},
      {"payroll.pif", SLGP_UNCPRIORITY, "C:\\PAYROLL\\PAY.EXE", 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load(LinkFixture(c.file)), S_OK) << c.file;
    EXPECT_EQ(Path(c.flags), c.path) << c.file;
    int show = 0;
    link_->GetShowCmd(&show);
    EXPECT_EQ(show, c.show) << c.file;
  }
  unsetenv("TAVOBJ_LINK_HOME");
  ASSERT_EQ(Load(LinkFixture("envonly.lnk")), S_OK);
  EXPECT_EQ(Path(0), "%TAVOBJ_LINK_HOME%\\bin\\tool.exe");  // an unset variable stays as written
  EXPECT_EQ(Text(&IShellLinkA::GetArguments), "--quiet");
}

TEST_F(ShellLinkTest, ProgramInformationFiles) {
  ASSERT_EQ(Load(LinkFixture("payroll.pif")), S_OK);
  EXPECT_EQ(Text(&IShellLinkA::GetArguments), "/month");
  EXPECT_EQ(Text(&IShellLinkA::GetWorkingDirectory), "C:\\PAYROLL");
  EXPECT_EQ(Text(&IShellLinkA::GetDescription), "Payroll");
  WORD hot_key = 1;
  link_->GetHotkey(&hot_key);
  EXPECT_EQ(hot_key, 0);
}

TEST_F(ShellLinkTest, LoadsThroughTheDriveTable) {
  WritePlatformConfig("[Drives]\nL=" + std::string(TAVOBJ_TEST_DATA_DIR) + "/lnk\n");
  ASSERT_EQ(Load("l:\\LOCAL.LNK"), S_OK);  // drive, folders and names match without regard to case
  EXPECT_EQ(Path(0), "C:\\Tools\\viewer.exe");
  LPOLESTR current = nullptr;
  ASSERT_EQ(file_->GetCurFile(&current), S_OK);
  EXPECT_EQ(platform::WideToAnsi(current), "l:\\LOCAL.LNK");
  CoTaskMemFree(current);
}

TEST_F(ShellLinkTest, FailedLoadsKeepWhatWasLoaded) {
  ASSERT_EQ(Load(LinkFixture("network.lnk")), S_OK);
  EXPECT_EQ(Load(LinkFixture("missing.lnk")), STG_E_FILENOTFOUND);
  EXPECT_EQ(Load("Q:\\nowhere\\x.lnk"), STG_E_FILENOTFOUND);  // no such drive
  // Not a shortcut, and a shortcut cut short.
  std::string local = test::TempDir::ReadFile(LinkFixture("local.lnk"));
  EXPECT_EQ(Load(root_.WriteFile("text.lnk", "just text, no header")), E_FAIL);
  EXPECT_EQ(Load(root_.WriteFile("cut.lnk", local.substr(0, 120))), E_FAIL);
  EXPECT_EQ(Load(root_.WriteFile("short.pif", std::string(100, 'x'))), E_FAIL);
  EXPECT_EQ(file_->Load(nullptr, STGM_READ), E_INVALIDARG);
  EXPECT_EQ(Path(0), "X:\\calc\\calc.exe");
  EXPECT_EQ(Text(&IShellLinkA::GetDescription), "Calculator");
}

TEST_F(ShellLinkTest, BuffersAreCutAndNeverOverrun) {
  ASSERT_EQ(Load(LinkFixture("local.lnk")), S_OK);
  char small[6];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(link_->GetPath(small, 5, nullptr, 0), S_OK);
  EXPECT_STREQ(small, "C:\\T");
  EXPECT_EQ(small[5], '#');
  EXPECT_EQ(link_->GetPath(nullptr, 5, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(link_->GetDescription(small, 0), E_INVALIDARG);
}

TEST_F(ShellLinkTest, EmptyObjectAndItsInterfaces) {
  char path[MAX_PATH];
  EXPECT_EQ(link_->GetPath(path, MAX_PATH, nullptr, 0), S_FALSE);  // nothing loaded: no target
  EXPECT_STREQ(path, "");
  LPOLESTR current = nullptr;
  EXPECT_EQ(file_->GetCurFile(&current), S_FALSE);
  EXPECT_EQ(platform::WideToAnsi(current), "*.lnk");
  CoTaskMemFree(current);
  CLSID class_id = GUID_NULL;
  EXPECT_EQ(file_->GetClassID(&class_id), S_OK);
  EXPECT_EQ(class_id, CLSID_ShellLink);
  EXPECT_EQ(file_->Save(nullptr, TRUE), E_NOTIMPL);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(link_->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(file_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(link_));  // one identity
  unknown->Release();
}

// Every prefix of every fixture, and each fixture with any one byte changed, parses or fails
// cleanly (the sanitizers watch the reads).
TEST(ShellLinkFileTest, SurvivesTruncatedAndDamagedFiles) {
  for (const char* name : {"local.lnk", "network.lnk", "envonly.lnk", "idlist.lnk", "payroll.pif"}) {
    const std::string bytes = test::TempDir::ReadFile(LinkFixture(name));
    ASSERT_FALSE(bytes.empty()) << name;
    components::ShellLinkData link;
    components::PifData pif;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      std::string cut = bytes.substr(0, length);
      util::ByteSpan span(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size());
      components::ParseShellLink(span, &link);
      components::ParsePif(span, &pif);
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      for (int wild : {0x00, 0x7F, 0x80, 0xFF}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(wild);
        if (components::ParseShellLink(util::ByteSpan(changed), &link)) link.TargetPath(true, false);
      }
    }
  }
}

TEST(ShellLinkFileTest, ExpandsOnlyVariablesThatAreSet) {
  setenv("TAVOBJ_X", "ex", 1);
  unsetenv("TAVOBJ_UNSET");
  EXPECT_EQ(components::ExpandEnvironmentStrings("%TAVOBJ_X%\\a"), "ex\\a");
  EXPECT_EQ(components::ExpandEnvironmentStrings("%TAVOBJ_UNSET%\\%TAVOBJ_X%"), "%TAVOBJ_UNSET%\\ex");
  EXPECT_EQ(components::ExpandEnvironmentStrings("100%% %TAVOBJ_X"), "100%% %TAVOBJ_X");
  unsetenv("TAVOBJ_X");
}

}  // namespace
