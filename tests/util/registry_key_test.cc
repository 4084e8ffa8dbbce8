// CRegistryKey on the local registry (no configuration service running).
#include "tavobj/registry_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry_service.h"
#include "platform/system_parameters.h"
#include "support/registry_values.h"
#include "support/temp_dir.h"
#include "tavobj/platform/broadcast.h"

namespace {

class RegistryKeyTest : public test::PlatformTest {
 protected:
  static std::string LocalString(HKEY root, const char* path, const char* name) {
    return test::GetRegistryString(root, path, name);
  }
};

// Refuses to create the one key path it is given, as a hive the caller may not write would.
class RefuseCreating : public platform::ForwardingRegistryService {
 public:
  RefuseCreating(RegistryService* target, const char* refused) : ForwardingRegistryService(target), refused_(refused) {}
  ~RefuseCreating() override { platform::RegistryService::SetDefault(nullptr); }

  LONG CreateKey(HKEY key, const char* sub_key, const char* key_class, REGSAM access, HKEY* result,
                 DWORD* disposition) override {
    created.emplace_back(sub_key ? sub_key : "");
    if (sub_key && refused_ == sub_key) return ERROR_ACCESS_DENIED;
    return ForwardingRegistryService::CreateKey(key, sub_key, key_class, access, result, disposition);
  }

  std::vector<std::string> created;

 private:
  std::string refused_;
};

TEST_F(RegistryKeyTest, ValuesOfTheThreeKindsRoundTrip) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Vendor\\App", nullptr);
  ASSERT_TRUE(key.IsValid());
  EXPECT_EQ(ERROR_SUCCESS, key.GetLastError());
  EXPECT_EQ(1, key.SetValue("Count", 258ul));
  EXPECT_EQ(1, key.SetValue("Name", "Editor"));
  EXPECT_EQ(1, key.SetValue(nullptr, "default text"));
  BYTE bytes[] = {1, 2, 3};
  EXPECT_EQ(1, key.SetValue("Blob", bytes, sizeof(bytes), REG_BINARY));

  EXPECT_EQ(258ul, key.QueryDWord("count"));
  EXPECT_EQ(CString("Editor"), key.QueryString("NAME"));
  EXPECT_EQ(CString("default text"), key.QueryString(nullptr));
  BYTE read[8] = {};
  EXPECT_EQ(ERROR_SUCCESS, key.Query("Blob", read, sizeof(read)));
  EXPECT_EQ(0, std::memcmp(bytes, read, sizeof(bytes)));

  // The stored type is not compared: a string reads as its bytes, a number as four bytes.
  EXPECT_EQ(CString("\x02\x01"), key.QueryString("Count"));
  EXPECT_EQ(0ul, key.QueryDWord("Missing"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError());
  EXPECT_EQ(CString(), key.QueryString("Missing"));

  // A string longer than the 260-character buffer does not read locally.
  std::string long_text(300, 'a');
  EXPECT_EQ(1, key.SetValue("Long", long_text.c_str()));
  EXPECT_EQ(CString(), key.QueryString("Long"));
  EXPECT_EQ(ERROR_MORE_DATA, key.GetLastError());

  EXPECT_EQ(1, key.DeleteValue("Name"));
  EXPECT_EQ(0, key.DeleteValue("Name"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError());
}

TEST_F(RegistryKeyTest, QueryWithANullBufferChangesNothing) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Q", nullptr);
  EXPECT_EQ(0ul, key.QueryDWord("Missing"));
  ASSERT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError());
  EXPECT_EQ(-1, key.Query("Missing", nullptr, 100));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError()) << "the last error is left as it was";
}

TEST_F(RegistryKeyTest, RenameValue) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Rename", nullptr);
  key.SetValue("From", 7ul);
  key.SetValue("Taken", "keep");

  EXPECT_EQ(ERROR_ALREADY_EXISTS, key.RenameValue("From", "TAKEN"));
  EXPECT_EQ(7ul, key.QueryDWord("From"));
  EXPECT_EQ(CString("keep"), key.QueryString("Taken"));

  EXPECT_EQ(1, key.RenameValue("From", "To"));
  EXPECT_EQ(7ul, key.QueryDWord("To"));
  DWORD type = 0, size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, "To", nullptr, &type, nullptr, &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key, "From", nullptr, nullptr, nullptr, &size));

  EXPECT_EQ(0, key.RenameValue("Missing", "Other"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError());
}

TEST_F(RegistryKeyTest, EnumerationAndCounts) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Enum", nullptr);
  for (const char* child : {"b", "a"}) CRegistryKey(HKEY_CURRENT_USER, (std::string("Software\\Enum\\") + child).c_str(), nullptr);
  key.SetValue("v1", 1ul);
  key.SetValue("v2", 2ul);
  key.SetValue("v3", 3ul);

  CString name;
  EXPECT_EQ(1, key.EnumKey(0, name));
  EXPECT_EQ(CString("a"), name);
  EXPECT_EQ(1, key.EnumValue(2, name));
  EXPECT_EQ(CString("v3"), name);
  EXPECT_EQ(0, key.EnumKey(2, name));
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, key.GetLastError());

  EXPECT_EQ(2ul, key.GetNumKeys());
  EXPECT_EQ(3ul, key.GetNumValues());
  key.SetValue("v4", 4ul);
  EXPECT_EQ(3ul, key.GetNumValues()) << "the counts are read once per object";
  CRegistryKey fresh(HKEY_CURRENT_USER, "Software\\Enum", nullptr);
  EXPECT_EQ(4ul, fresh.GetNumValues());

  // Opening another key on the same object reads that key's counts.
  ASSERT_EQ(1, key.Open(HKEY_CURRENT_USER, "Software\\Enum\\a", nullptr));
  EXPECT_EQ(0ul, key.GetNumValues());

  CRegistryKey nothing;
  EXPECT_EQ(0ul, nothing.GetNumKeys());
  EXPECT_EQ(ERROR_INVALID_HANDLE, nothing.GetLastError());
  EXPECT_EQ(0, nothing.EnumValue(0, name));
}

TEST_F(RegistryKeyTest, OpenCreatesLevelByLevel) {
  RefuseCreating recorder(platform::RegistryService::Default(), "");
  platform::RegistryService::SetDefault(&recorder);
  CRegistryKey key(HKEY_CURRENT_USER, "\\One\\\\Two\\Three\\", nullptr);
  EXPECT_TRUE(key.IsValid());
  EXPECT_EQ((std::vector<std::string>{"One", "One\\Two", "One\\Two\\Three"}), recorder.created);
}

TEST_F(RegistryKeyTest, OpenWithAFailingMiddleLevelFallsBackToReadOnly) {
  // Without the key: nothing opens and the error is the read-only attempt's.
  {
    RefuseCreating refuse(platform::RegistryService::Default(), "A\\B");
    platform::RegistryService::SetDefault(&refuse);
    CRegistryKey key(HKEY_CURRENT_USER, "A\\B\\C", nullptr);
    EXPECT_FALSE(key.IsValid());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError());
    EXPECT_EQ((std::vector<std::string>{"A", "A\\B"}), refuse.created) << "stops at the first failing level";
  }
  CRegistryKey(HKEY_CURRENT_USER, "A\\B\\C", nullptr).SetValue("v", "exists");
  {
    RefuseCreating refuse(platform::RegistryService::Default(), "A\\B");
    platform::RegistryService::SetDefault(&refuse);
    CRegistryKey key(HKEY_CURRENT_USER, "A\\B\\C", nullptr);
    EXPECT_TRUE(key.IsValid());
    EXPECT_EQ(ERROR_SUCCESS, key.GetLastError());
    EXPECT_EQ(CString("exists"), key.QueryString("v"));
    EXPECT_EQ(0, key.SetValue("v", "changed")) << "opened read-only";
    EXPECT_EQ(ERROR_ACCESS_DENIED, key.GetLastError());
  }
}

TEST_F(RegistryKeyTest, OpenRefusesEmptyAndOverlyDeepPaths) {
  CRegistryKey key;
  EXPECT_EQ(0, key.Open(HKEY_CURRENT_USER, "", nullptr));
  EXPECT_EQ(0, key.Open(HKEY_CURRENT_USER, "\\\\", nullptr));
  std::string deep;
  for (int i = 0; i < 101; ++i) deep += "L\\";
  EXPECT_EQ(0, key.Open(HKEY_CURRENT_USER, deep.c_str(), nullptr));
  EXPECT_EQ(ERROR_BAD_PATHNAME, key.GetLastError());
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, "L")) << "a path cut at 100 levels would be another key";
  deep.resize(200);
  EXPECT_EQ(1, key.Open(HKEY_CURRENT_USER, deep.c_str(), nullptr));
}

TEST_F(RegistryKeyTest, CopiesShareTheKeyAndCloseOnlyTheirOwnHandle) {
  CRegistryKey original(HKEY_CURRENT_USER, "Software\\Copy", nullptr);
  original.SetValue("v", "1");
  {
    CRegistryKey copy(original);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_NE(static_cast<HKEY>(copy), static_cast<HKEY>(original));
    EXPECT_EQ(CString("1"), copy.QueryString("v"));
    CRegistryKey assigned;
    assigned = copy;
    EXPECT_EQ(1, assigned.SetValue("w", "2"));
  }
  EXPECT_EQ(CString("2"), original.QueryString("w"));
  EXPECT_EQ(1, original.Close());
  EXPECT_EQ(1, original.Close());
}

TEST_F(RegistryKeyTest, CopyAndMoveWholeTrees) {
  char key_class[] = "Shelf";
  {
    CRegistryKey top(HKEY_CURRENT_USER, "Src", key_class);
    top.SetValue("Top", "t");
    std::string long_name(1000, 'n');
    top.SetValue(long_name.c_str(), 5ul);
    CRegistryKey(HKEY_CURRENT_USER, "Src\\Mid\\Leaf", nullptr).SetValue("Deep", 9ul);
    CRegistryKey(HKEY_CURRENT_USER, "Src\\Other", nullptr).SetValue(nullptr, "default");
  }
  EXPECT_EQ(ERROR_SUCCESS, CRegistryKey::CopyKey(HKEY_CURRENT_USER, "Src", HKEY_LOCAL_MACHINE, "Dst"));
  EXPECT_EQ("t", LocalString(HKEY_LOCAL_MACHINE, "Dst", "Top"));
  EXPECT_EQ("default", LocalString(HKEY_LOCAL_MACHINE, "Dst\\Other", nullptr));
  CRegistryKey leaf(HKEY_LOCAL_MACHINE, "Dst\\Mid\\Leaf", nullptr);
  EXPECT_EQ(9ul, leaf.QueryDWord("Deep"));
  CRegistryKey copied(HKEY_LOCAL_MACHINE, "Dst", nullptr);
  EXPECT_EQ(5ul, copied.QueryDWord(std::string(1000, 'n').c_str())) << "long value names are copied too";
  char read_class[32];
  DWORD length = sizeof(read_class);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(copied, read_class, &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ("Shelf", read_class);

  // Onto an existing key: 183 and nothing copied.
  CRegistryKey(HKEY_CURRENT_USER, "Existing", nullptr).SetValue("mine", 1ul);
  EXPECT_EQ(ERROR_ALREADY_EXISTS, CRegistryKey::CopyKey(HKEY_CURRENT_USER, "Src", HKEY_CURRENT_USER, "existing"));
  CRegistryKey existing(HKEY_CURRENT_USER, "Existing", nullptr);
  EXPECT_EQ(1ul, existing.GetNumValues());
  EXPECT_EQ(0ul, existing.GetNumKeys());

  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CRegistryKey::CopyKey(HKEY_CURRENT_USER, "Missing", HKEY_CURRENT_USER, "X"));
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, "X"));
  EXPECT_EQ(ERROR_BAD_PATHNAME, CRegistryKey::CopyKey(HKEY_CURRENT_USER, "Src", HKEY_CURRENT_USER, "src\\Inside"));
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, "Src\\Inside"));
  // An empty or null source path names the root itself, which holds every key of its hive.
  for (const char* whole : {"", "\\", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(whole ? whole : "(null)");
    EXPECT_EQ(ERROR_BAD_PATHNAME, CRegistryKey::CopyKey(HKEY_CURRENT_USER, whole, HKEY_CURRENT_USER, "Whole"));
    EXPECT_EQ(ERROR_BAD_PATHNAME, CRegistryKey::MoveKey(HKEY_CURRENT_USER, whole, HKEY_CURRENT_USER, "Whole"));
    EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, "Whole"));
  }

  EXPECT_EQ(ERROR_SUCCESS, CRegistryKey::MoveKey(HKEY_CURRENT_USER, "Src", HKEY_CURRENT_USER, "Moved"));
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_CURRENT_USER, "Src"));
  EXPECT_EQ("t", LocalString(HKEY_CURRENT_USER, "Moved", "Top"));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_CURRENT_USER, "Moved\\Mid\\Leaf"));
}

TEST_F(RegistryKeyTest, MoveKeepsTheSourceWhenPartOfItDidNotArrive) {
  class RefuseOneValue : public platform::ForwardingRegistryService {
   public:
    using ForwardingRegistryService::ForwardingRegistryService;
    ~RefuseOneValue() override { platform::RegistryService::SetDefault(nullptr); }
    LONG SetValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) override {
      if (name && std::strcmp(name, "Precious") == 0) return ERROR_DISK_FULL;
      return ForwardingRegistryService::SetValue(key, name, type, data, size);
    }
  };
  CRegistryKey(HKEY_CURRENT_USER, "Src\\Sub", nullptr).SetValue("Precious", 1ul);
  RefuseOneValue refuse(platform::RegistryService::Default());
  platform::RegistryService::SetDefault(&refuse);
  EXPECT_EQ(ERROR_DISK_FULL, CRegistryKey::MoveKey(HKEY_CURRENT_USER, "Src", HKEY_CURRENT_USER, "Dst"));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_CURRENT_USER, "Src\\Sub"));
}

TEST_F(RegistryKeyTest, DeleteKeyRemovesADeepTree) {
  for (const char* path : {"Doomed\\A\\B\\C\\D", "Doomed\\A\\B2", "Doomed\\E", "Kept\\F"}) {
    CRegistryKey(HKEY_LOCAL_MACHINE, path, nullptr).SetValue("v", path);
  }
  EXPECT_EQ(ERROR_SUCCESS, CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, "doomed"));
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, "Doomed"));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, "Kept\\F"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, "Doomed"));

  // An empty path would name the hive's root: refused, nothing deleted.
  EXPECT_EQ(ERROR_BAD_PATHNAME, CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, ""));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, "Kept\\F"));
}

TEST_F(RegistryKeyTest, CopyFileReplacesTheDestination) {
  std::string from = root_.WriteFile("from.txt", "new content");
  std::string to = root_.WriteFile("to.txt", "old");
  EXPECT_EQ(1, CRegistryKey::CopyFile(from.c_str(), to.c_str()));
  EXPECT_EQ("new content", test::TempDir::ReadFile(to));
  EXPECT_EQ(0, CRegistryKey::CopyFile(root_.File("missing").c_str(), to.c_str()));
  EXPECT_EQ(0, CRegistryKey::CopyFile(from.c_str(), root_.File("no/such/folder/x").c_str()));
  EXPECT_EQ("new content", test::TempDir::ReadFile(to));
}

TEST_F(RegistryKeyTest, SystemParametersAndGlobalMessagesReachTheHosts) {
  struct Heard {
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    int calls = 0;
  } heard;
  int id = AddBroadcastReceiver(
      [](UINT message, WPARAM wparam, LPARAM lparam, void* context) -> LRESULT {
        auto* into = static_cast<Heard*>(context);
        *into = Heard{message, wparam, lparam, into->calls + 1};
        return 1;
      },
      &heard);

  EXPECT_EQ(0, CRegistryKey::SendGlobalMessage(0x0400, 7, -3));
  EXPECT_EQ(1, heard.calls);
  EXPECT_EQ(0x0400u, heard.message);
  EXPECT_EQ(7u, heard.wparam);
  EXPECT_EQ(-3, heard.lparam);

  EXPECT_EQ(1, CRegistryKey::SystemParametersInfo(0x0014, 42, nullptr, 0, platform::kSpifSendChange));
  EXPECT_EQ(WM_SETTINGCHANGE, heard.message);
  EXPECT_EQ(0x0014u, heard.wparam);
  CRegistryKey parameters(HKEY_CURRENT_USER, platform::kSystemParametersKey, nullptr);
  EXPECT_EQ(42ul, parameters.QueryDWord("20"));

  EXPECT_EQ(1, CRegistryKey::SystemParametersInfo(0x0014, 43, nullptr, 0, 0));
  EXPECT_EQ(2, heard.calls) << "without the send-change flag no message goes out";
  RemoveBroadcastReceiver(id);
}

}  // namespace
