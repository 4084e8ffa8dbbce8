// Every reader of outside files, handed a FIFO, a socket or a link to an endless device under the
// name of what it reads: each answers at once with its failure result, and none blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "components/shell_link.h"
#include "components/smart_link.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "tavobj/item_obj.h"
#include "tavobj/path.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/file.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/shell_link.h"
#include "tavobj/platform/smart_link.h"
#include "tavobj/zel_database.h"

namespace {

constexpr unsigned kAnswerAtOnce = 10;  // seconds

// Loads `path` through the shell-link component: a shortcut or a program information file.
HRESULT LoadShortcut(const std::string& path) {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&link));
  if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(result)) result = file->Load(platform::AnsiToWide(path).c_str(), STGM_READ);
  if (file) file->Release();
  if (link) link->Release();
  return result;
}

// Loads `path` through the smart-link component.
HRESULT LoadSmartLink(const std::string& path) {
  ISmartLink* link = nullptr;
  IPersistFile* file = nullptr;
  HRESULT result =
      CoCreateInstance(CLSID_SmartLink, nullptr, CLSCTX_INPROC_SERVER, IID_ISmartLink, reinterpret_cast<void**>(&link));
  if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(result)) result = file->Load(platform::AnsiToWide(path).c_str(), STGM_READ);
  if (file) file->Release();
  if (link) link->Release();
  return result;
}

struct Reader {
  const char* what;
  const char* file_name;  // where the special file goes, named as the reader expects
  std::function<void(const std::string& path)> expect_failure;
};

class OutsideFileReadersTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(components::RegisterShellLinkClass(), S_OK);
    ASSERT_EQ(components::RegisterSmartLinkClass(), S_OK);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(OutsideFileReadersTest, EveryReaderRefusesWhatIsNotARegularFileAtOnce) {
  const Reader readers[] = {
      {"program headers", "x.exe",
       [](const std::string& path) {
         CPathSpec program(path.c_str());
         CFile file;
         EXPECT_EQ(program.GetFileSignature(file), 0);
         EXPECT_EQ(program.GetFileType(), 1u);  // as for any program file that cannot be read
         EXPECT_EQ(program.GetMachineType(), 0u);
       }},
      {"program of this host", "tool",
       [](const std::string& path) {
         EXPECT_EQ(CPathSpec(path.c_str()).LooksLikeExecutable(), 0);
         EXPECT_EQ(CPathSpec(path.c_str()).GetFileType(), 0u);
       }},
      {"version resource", "y.exe",
       [](const std::string& path) {
         CPathSpec program(path.c_str());
         EXPECT_EQ(program.HasVersionInfo(), 0);
         EXPECT_EQ(program.AllocVersionInfo(), nullptr);
         EXPECT_EQ(program.GetVersionInfo("ProductName"), "");
         EXPECT_EQ(program.GetFileDescription(), "");
       }},
      {"icon of a program", "z.exe", [](const std::string& path) { EXPECT_EQ(CPathSpec(path.c_str()).GetIcon(0, 0), nullptr); }},
      {"icon file", "x.ico", [](const std::string& path) { EXPECT_EQ(CPathSpec(path.c_str()).GetIcon(0, 1), nullptr); }},
      {"shortcut", "x.lnk", [](const std::string& path) { EXPECT_TRUE(FAILED(LoadShortcut(path))); }},
      {"program information file", "x.pif", [](const std::string& path) { EXPECT_TRUE(FAILED(LoadShortcut(path))); }},
      {"smart link", "x.qsl", [](const std::string& path) { EXPECT_EQ(LoadSmartLink(path), STG_E_ACCESSDENIED); }},
      {"item from a smart link", "y.qpl",
       [](const std::string& path) {
         CItemObj item{CPathSpec(path.c_str())};
         EXPECT_EQ(item.GetName(), "y");
         EXPECT_TRUE(item.GetTargets()->IsEmpty());
       }},
      {"profile file", "x.ini",
       [](const std::string& path) {
         char value[32] = {};
         EXPECT_EQ(platform::GetPrivateProfileString("Directories", "LocalAgentsDir", "none", value, sizeof value, path),
                   4u);
         EXPECT_STREQ(value, "none");
       }},
      {"archive", "x.arc",
       [](const std::string& path) {
         CFile file;
         CFileException error;
         EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
         EXPECT_EQ(error.m_cause, CFileException::accessDenied);
       }},
      {"store", "x.tav",
       [](const std::string& path) {
         for (int read_only : {1, 0}) {
           CZelDatabase store;
           EXPECT_EQ(store.Open(path.c_str(), 0, read_only), 0);
           EXPECT_NE(store.GetLastError(), kZdbOk);
         }
       }},
      {"registry hive", "registry/machine.hive",
       [](const std::string&) {
         HKEY key = nullptr;
         EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
       }},
  };
  std::filesystem::create_directories(root_.File("registry"));
  for (test::SpecialFile kind : test::kSpecialFiles) {
    for (const Reader& reader : readers) {
      const std::string path = root_.File(reader.file_name);
      std::filesystem::remove(path);
      ASSERT_TRUE(test::MakeSpecialFile(kind, path));
      SCOPED_TRACE(std::string(reader.what) + " over a " + test::SpecialFileName(kind));
      test::Deadline deadline(kAnswerAtOnce, std::string(reader.what) + " over a " + test::SpecialFileName(kind));
      reader.expect_failure(path);
    }
  }
}

}  // namespace
