// The shell-link component found through the registry by a process that registered nothing itself,
// and the checks that keep the runtime from loading a server file someone else could replace.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "components/server.h"
#include "platform/inproc_server.h"
#include "support/child_program.h"
#include "support/registry_values.h"
#include "support/temp_dir.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/shell_link.h"
#include "tavobj/platform/smart_link.h"

namespace {

class InprocServerTest : public test::PlatformTest {
 protected:
  InprocServerTest() { ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1); }
  ~InprocServerTest() override { ::unsetenv("TAVOBJ_ROOT"); }

  // What CoCreateInstance of a shell link (or of a smart link) answers in a fresh process.
  std::string CreateInChild(bool smart_link = false) {
    test::ChildProgram client("component_client", smart_link ? std::vector<std::string>{"smartlink"}
                                                                : std::vector<std::string>{});
    if (!client.started()) return "not started";
    std::string line = client.ReadLine();
    client.Wait();
    return line;
  }

  // A copy of the components library in the test's folder, with the given mode.
  std::string CopyOfServer(mode_t mode) {
    std::string copy = root_.File("servers/libshelllink.so");
    std::filesystem::create_directories(root_.File("servers"));
    std::filesystem::copy_file(TAVOBJ_COMPONENTS_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), mode);
    return copy;
  }

  std::string RegisteredPath(REFCLSID class_id) {
    return test::GetRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + platform::ClassIdText(class_id) + "\\InprocServer32",
                                   "");
  }
};

TEST_F(InprocServerTest, ClassIdTextIsTheRegistryForm) {
  const GUID id = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  EXPECT_EQ(platform::ClassIdText(id), "{00021401-0000-0000-C000-000000000046}");
}

TEST_F(InprocServerTest, UnregisteredClassIsNotCreated) { EXPECT_EQ(CreateInChild(), "0x80040154"); }

TEST_F(InprocServerTest, RegisteredServerIsLoadedByAProcessThatRegisteredNothing) {
  ASSERT_EQ(platform::RegisterInprocServer(CLSID_ShellLink, CopyOfServer(0755)), ERROR_SUCCESS);
  EXPECT_EQ(CreateInChild(), "0x00000000");
}

TEST_F(InprocServerTest, ServerFilesOthersCouldReplaceAreRefused) {
  const struct {
    const char* what;
    mode_t mode;
    bool relative;
  } cases[] = {
      {"writable by everyone", 0777, false},
      {"writable by the group", 0775, false},
      {"named by a relative path", 0755, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string copy = CopyOfServer(c.mode);
    std::string registered = c.relative ? std::filesystem::relative(copy).string() : copy;
    ASSERT_EQ(platform::RegisterInprocServer(CLSID_ShellLink, registered), ERROR_SUCCESS);
    EXPECT_EQ(CreateInChild(), "0x80070005");
  }
  ASSERT_EQ(platform::RegisterInprocServer(CLSID_ShellLink, root_.File("servers")), ERROR_SUCCESS);  // a folder
  EXPECT_EQ(CreateInChild(), "0x80070005");
}

TEST_F(InprocServerTest, RegisterServerNamesTheComponentsLibrary) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  char expected[PATH_MAX];
  ASSERT_NE(::realpath(TAVOBJ_COMPONENTS_LIBRARY, expected), nullptr);
  EXPECT_EQ(RegisteredPath(CLSID_ShellLink), expected);
  EXPECT_EQ(RegisteredPath(CLSID_SmartLink), expected);
  EXPECT_EQ(CreateInChild(), "0x00000000");
  EXPECT_EQ(CreateInChild(true), "0x00000000");

  void* object = nullptr;
  const GUID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
}

}  // namespace
