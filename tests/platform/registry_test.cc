// The registry calls over real hive files in a temporary platform root.
#include "tavobj/platform/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry_hive.h"
#include "platform/registry_service.h"
#include "platform/settings.h"
#include "support/run_as_user.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"

namespace {

class RegistryTest : public test::PlatformTest {
 protected:
  std::string HivePath(const char* name) const { return root_.path() + "/registry/" + name; }

  // Creates `path` under `root` and returns the open handle (null on failure, with a test failure).
  HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                            nullptr, &key, disposition));
    return key;
  }

  static LONG SetString(HKEY key, const char* name, const char* text) {
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::strlen(text) + 1));
  }

  static std::string QueryString(HKEY key, const char* name) {
    char buffer[260] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
      return "<error>";
    }
    return std::string(buffer);
  }

  static std::vector<std::string> SubkeyNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
      char name[256];
      DWORD length = sizeof(name);
      if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }

  static std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
      char name[256];
      DWORD length = sizeof(name);
      if (RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }
};

TEST_F(RegistryTest, CreateSetQueryAcrossTypesAndCaseInsensitiveNames) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Product", &disposition);
  ASSERT_NE(nullptr, key);
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);

  EXPECT_EQ(ERROR_SUCCESS, SetString(key, "Path", "C:\\Tools\\x.exe"));
  DWORD number = 0x01020304;
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4));
  const BYTE multi[] = {'a', 0, 'b', 'c', 0, 0};
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "List", 0, REG_MULTI_SZ, multi, sizeof(multi)));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Empty", 0, REG_BINARY, nullptr, 0));
  EXPECT_EQ(ERROR_SUCCESS, SetString(key, nullptr, "default"));
  ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));

  // Open again through other spellings of the same path.
  HKEY again = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\VENDOR\\product\\", 0, KEY_READ, &again));
  EXPECT_EQ("C:\\Tools\\x.exe", QueryString(again, "PATH"));
  EXPECT_EQ("default", QueryString(again, ""));

  DWORD type = 0, read_number = 0, size = sizeof(read_number);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(again, "count", nullptr, &type, reinterpret_cast<BYTE*>(&read_number), &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(0x01020304u, read_number);
  EXPECT_EQ(4u, size);

  BYTE list[16] = {};
  size = sizeof(list);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(again, "List", nullptr, &type, list, &size));
  EXPECT_EQ(REG_MULTI_SZ, type);
  ASSERT_EQ(sizeof(multi), size);
  EXPECT_EQ(0, std::memcmp(multi, list, sizeof(multi)));

  size = 99;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(again, "Empty", nullptr, &type, list, &size));
  EXPECT_EQ(REG_BINARY, type);
  EXPECT_EQ(0u, size);

  // Names keep the case they were created with.
  EXPECT_EQ((std::vector<std::string>{"Path", "Count", "List", "Empty", ""}), ValueNames(again));
  HKEY vendor = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\vendor", 0, KEY_READ, &vendor));
  EXPECT_EQ((std::vector<std::string>{"Product"}), SubkeyNames(vendor));
  RegCloseKey(vendor);
  RegCloseKey(again);

  DWORD opened = 0;
  HKEY existing = Create(HKEY_LOCAL_MACHINE, "Software\\Vendor\\PRODUCT", &opened);
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, opened);
  RegCloseKey(existing);
}

TEST_F(RegistryTest, QueryBufferContracts) {
  HKEY key = Create(HKEY_CURRENT_USER, "Buffers");
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "Text", "0123456789"));

  DWORD size = 0, type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, "Text", nullptr, &type, nullptr, &size));
  EXPECT_EQ(11u, size);

  char small[4] = {'x', 'x', 'x', 'x'};
  size = sizeof(small);
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(small), &size));
  EXPECT_EQ(11u, size);
  EXPECT_EQ(0, std::memcmp(small, "xxxx", 4)) << "a buffer too small is left alone";

  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueEx(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(small), nullptr));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size));

  char name[4];
  DWORD length = sizeof(name);
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
  length = sizeof(name);
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValue(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr));
  length = sizeof(name);
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationOrderAndKeyInformation) {
  HKEY key = Create(HKEY_CURRENT_USER, "Order");
  for (const char* name : {"beta", "Alpha", "gamma"}) RegCloseKey(Create(key, name));
  EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma"}), SubkeyNames(key));

  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "z", "1"));
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "a", "22"));
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "Z", "333"));  // same value: keeps its place and name
  EXPECT_EQ((std::vector<std::string>{"z", "a"}), ValueNames(key));

  FILETIME before{};
  DWORD subkeys = 0, max_subkey = 0, values = 0, max_value_name = 0, max_value = 0, class_length = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(key, nullptr, &class_length, nullptr, &subkeys, &max_subkey, nullptr,
                                           &values, &max_value_name, &max_value, nullptr, &before));
  EXPECT_EQ(3u, subkeys);
  EXPECT_EQ(5u, max_subkey);
  EXPECT_EQ(2u, values);
  EXPECT_EQ(1u, max_value_name);
  EXPECT_EQ(4u, max_value);
  EXPECT_EQ(0u, class_length);
  EXPECT_NE(0u, before.dwHighDateTime);

  usleep(2000);
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValue(key, "A"));
  FILETIME after{};
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                           nullptr, nullptr, nullptr, &after));
  EXPECT_EQ(1u, values);
  auto as_number = [](FILETIME t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  EXPECT_GT(as_number(after), as_number(before));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValue(key, "a"));
  RegCloseKey(key);
}

TEST_F(RegistryTest, ClassOfKeyAndCreateUnderAHandle) {
  HKEY parent = Create(HKEY_CURRENT_USER, "Classes");
  char key_class[] = "MyClass";
  HKEY child = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(parent, "Child\\Grandchild", 0, key_class, 0, KEY_ALL_ACCESS, nullptr,
                                          &child, nullptr));
  char read_class[32];
  DWORD length = sizeof(read_class);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(child, read_class, &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ("MyClass", read_class);
  EXPECT_EQ(7u, length);
  char name[32];
  DWORD name_length = sizeof(name);
  length = sizeof(read_class);
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyEx(parent, 0, name, &name_length, nullptr, read_class, &length, nullptr));
  EXPECT_STREQ("Child", name);
  EXPECT_STREQ("MyClass", read_class);
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, DeleteKeyRefusesKeysWithSubkeysAndStaleHandlesSayDeleted) {
  HKEY leaf = Create(HKEY_CURRENT_USER, "Tree\\Branch\\Leaf");
  ASSERT_EQ(ERROR_SUCCESS, SetString(leaf, "v", "x"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_CURRENT_USER, "Tree\\Branch"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, "tree\\branch\\leaf"));
  EXPECT_EQ(ERROR_KEY_DELETED, SetString(leaf, "v", "y"));
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueEx(leaf, "v", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(leaf));

  // Recreating the name gives a new, empty key; the old handle's key stays deleted.
  HKEY again = Create(HKEY_CURRENT_USER, "Tree\\Branch\\Leaf");
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(again, "v", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(again);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKey(HKEY_CURRENT_USER, "Tree\\Missing"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_CURRENT_USER, ""));  // the hive's root
}

TEST_F(RegistryTest, PathRules) {
  struct Case {
    const char* path;
    LONG expected;
  } cases[] = {
      {"One\\Two\\", ERROR_SUCCESS},
      {"\\One", ERROR_BAD_PATHNAME},
      {"One\\\\Two", ERROR_BAD_PATHNAME},
      {"One\\\\", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(c.expected, RegCreateKeyEx(HKEY_CURRENT_USER, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                         nullptr))
        << c.path;
    if (key) RegCloseKey(key);
  }
  std::string too_long(kRegMaxKeyNameLength + 1, 'k');
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyEx(HKEY_CURRENT_USER, too_long.c_str(), 0, nullptr, 0,
                                                    KEY_ALL_ACCESS, nullptr, &key, nullptr));
  too_long.pop_back();
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, too_long.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr));
  RegCloseKey(key);
}

TEST_F(RegistryTest, RootsHandlesAndRights) {
  // HKEY_CLASSES_ROOT is SOFTWARE\Classes of the machine hive.
  HKEY clsid = Create(HKEY_CLASSES_ROOT, ".txt");
  ASSERT_EQ(ERROR_SUCCESS, SetString(clsid, nullptr, "txtfile"));
  RegCloseKey(clsid);
  HKEY machine = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.TXT", 0, KEY_READ, &machine));
  EXPECT_EQ("txtfile", QueryString(machine, nullptr));
  RegCloseKey(machine);

  // The current user's and the users hive are files of their own.
  HKEY user = Create(HKEY_CURRENT_USER, "Only\\Here");
  RegCloseKey(user);
  HKEY other = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_USERS, "Only", 0, KEY_READ, &other));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Only", 0, KEY_READ, &other));
  struct stat info {};
  EXPECT_EQ(0, ::stat(HivePath(("user-" + std::to_string(::geteuid()) + ".hive").c_str()).c_str(), &info));
  EXPECT_EQ(0, ::stat(HivePath("machine.hive").c_str(), &info));
  EXPECT_NE(0, ::stat(HivePath("users.hive").c_str(), &info)) << "reads create no hive file";

  EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyEx(HKEY_CURRENT_CONFIG, "x", 0, KEY_READ, &other));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyEx(nullptr, "x", 0, KEY_READ, &other));

  // A handle opened for reading refuses writes; closing twice is refused, not a crash.
  HKEY reader = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Only", 0, KEY_READ, &reader));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(reader, "v", "x"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValue(reader, "v"));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(reader));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(reader));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
}

TEST_F(RegistryTest, MachineHiveIsReadOnlyForAUserWhoMayNotWriteIt) {
  HKEY seed = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policy");
  ASSERT_EQ(ERROR_SUCCESS, SetString(seed, "Setting", "machine"));
  RegCloseKey(seed);
  ASSERT_TRUE(test::MakeReachable(root_.path(), root_.path() + "/registry"));
  std::string hive = HivePath("machine.hive");
  bool root = ::geteuid() == 0;
  // Readable by all whatever the umask; without root, the file mode alone refuses the writes.
  ASSERT_EQ(0, ::chmod(hive.c_str(), root ? 0644 : 0444));

  int status = test::RunInChild(
      [&] {
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policy", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) != ERROR_ACCESS_DENIED) {
          return 1;
        }
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) !=
            ERROR_ACCESS_DENIED) {
          return 2;
        }
        if (SetString(HKEY_LOCAL_MACHINE, "Top", "x") != ERROR_ACCESS_DENIED) return 3;
        if (RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policy") != ERROR_ACCESS_DENIED) return 4;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policy", 0, KEY_READ, &key) != ERROR_SUCCESS) return 5;
        if (QueryString(key, "Setting") != "machine") return 6;
        RegCloseKey(key);
        // The same call with read access opens an existing key.
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policy", 0, nullptr, 0, KEY_READ, nullptr, &key,
                           nullptr) != ERROR_SUCCESS) {
          return 7;
        }
        RegCloseKey(key);
        return 0;
      },
      /*unprivileged=*/true);
  if (!root) ::chmod(hive.c_str(), 0644);
  EXPECT_EQ(0, status);
}

// Files that are not hives, or damaged hives, fail with an error and keep every byte.
TEST_F(RegistryTest, ForeignAndDamagedFilesFailCleanlyAndStayUntouched) {
  // A valid hive to damage.
  std::string hive = HivePath("machine.hive");
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Data");
  for (int i = 0; i < 200; ++i) SetString(key, ("value" + std::to_string(i)).c_str(), std::string(100, 'x').c_str());
  RegCloseKey(key);
  std::string good = test::TempDir::ReadFile(hive);
  ASSERT_GT(good.size(), 8192u);

  std::string foreign_db = root_.File("foreign.db");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(foreign_db.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE keys(x); INSERT INTO keys VALUES(1);", nullptr, nullptr, nullptr));
    sqlite3_close(db);
  }
  std::string damaged = good;
  for (size_t i = 4096; i < 8192; ++i) damaged[i] = static_cast<char>(i * 7);

  struct Case {
    const char* what;
    std::string content;
    LONG expected;
  } cases[] = {
      {"text", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n", ERROR_NOT_REGISTRY_FILE},
      {"another program's database", test::TempDir::ReadFile(foreign_db), ERROR_NOT_REGISTRY_FILE},
      {"damaged page", damaged, ERROR_BADDB},
      {"cut short", good.substr(0, 4096 + 100), ERROR_BADDB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Settings::SetRoot(root_.path());  // drop the open hive
    root_.WriteFile("registry/machine.hive", c.content);
    HKEY opened = nullptr;
    EXPECT_EQ(c.expected, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Data", 0, KEY_READ, &opened));
    EXPECT_EQ(c.expected, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, nullptr, 0, KEY_ALL_ACCESS,
                                         nullptr, &opened, nullptr));
    EXPECT_EQ(c.expected, SetString(HKEY_LOCAL_MACHINE, "Top", "x"));
    EXPECT_EQ(c.expected, RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Data"));
    EXPECT_TRUE(test::TempDir::ReadFile(hive) == c.content) << "the file was changed";
  }
}

TEST_F(RegistryTest, AUsersHiveReachedThroughALinkIsRefusedAndTheLinkedFileUntouched) {
  // A hive elsewhere, and a link to it where the user's hive belongs.
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Mine");
  RegCloseKey(key);
  const std::string user_hive = platform::CurrentUserHivePath();
  const std::string elsewhere = root_.File("elsewhere.hive");
  platform::Settings::SetRoot(root_.path());  // drop the open hive
  std::filesystem::rename(user_hive, elsewhere);
  std::filesystem::create_symlink(elsewhere, user_hive);
  const std::string bytes = test::TempDir::ReadFile(elsewhere);
  HKEY opened = nullptr;
  EXPECT_EQ(ERROR_NOT_REGISTRY_FILE, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mine", 0, KEY_READ, &opened));
  EXPECT_EQ(ERROR_NOT_REGISTRY_FILE, SetString(HKEY_CURRENT_USER, "Top", "x"));
  EXPECT_EQ(test::TempDir::ReadFile(elsewhere), bytes);
}

TEST_F(RegistryTest, AStandInKeepsTheCurrentUsersWritesInItsOwnFileAndWritesNoOtherHive) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Machine");
  RegCloseKey(key);
  const std::string machine = test::TempDir::ReadFile(HivePath("machine.hive"));
  const std::string scratch = root_.File("scratch.hive");
  std::unique_ptr<platform::RegistryService> stand_in = platform::NewCurrentUserStandIn(scratch);
  platform::RegistryService::SetDefault(stand_in.get());
  key = Create(HKEY_CURRENT_USER, "Software\\Tried");
  EXPECT_EQ(ERROR_SUCCESS, SetString(key, "Value", "x"));
  RegCloseKey(key);
  EXPECT_TRUE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Machine", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS ||
              SetString(key, "Value", "x") == ERROR_ACCESS_DENIED);
  if (key) RegCloseKey(key);
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(HKEY_LOCAL_MACHINE, "Top", "x"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Machine"));
  HKEY created = nullptr;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                                nullptr, &created, nullptr));
  platform::RegistryService::SetDefault(nullptr);
  EXPECT_EQ(test::TempDir::ReadFile(HivePath("machine.hive")), machine);
  EXPECT_FALSE(std::filesystem::exists(platform::CurrentUserHivePath()));
  std::unique_ptr<platform::Hive> tried;
  ASSERT_EQ(ERROR_SUCCESS, platform::Hive::Open(scratch, false, &tried));
  std::int64_t found = 0;
  EXPECT_EQ(ERROR_SUCCESS, tried->FindKey(platform::Hive::kRootKey, {"Software", "Tried"}, &found));
}

TEST_F(RegistryTest, AFullDiskFailsAWriteWholeAndTheHiveTakesWritesOnceFreed) {
  test::TmpfsMount disk(root_.File("registry"), 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Full");
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(disk.FillLeaving(64 * 1024));
  const std::vector<BYTE> block(16 * 1024, 0x5A);
  LONG result = ERROR_SUCCESS;
  int written = 0;
  for (; written < 100; ++written) {
    const std::string name = "v" + std::to_string(written);
    result = RegSetValueEx(key, name.c_str(), 0, REG_BINARY, block.data(), static_cast<DWORD>(block.size()));
    if (result != ERROR_SUCCESS) break;
  }
  ASSERT_EQ(result, ERROR_DISK_FULL) << "after " << written << " values";
  const std::string failed = "v" + std::to_string(written);
  EXPECT_EQ(RegQueryValueEx(key, failed.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ValueNames(key).size(), static_cast<std::size_t>(written));
  disk.RemoveFiller();
  EXPECT_EQ(SetString(key, failed.c_str(), "now"), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, failed.c_str()), "now");
  RegCloseKey(key);
}

TEST_F(RegistryTest, EmptyFileBecomesAHive) {
  root_.WriteFile("registry/machine.hive", "");
  HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE");
  ASSERT_NE(nullptr, key);
  RegCloseKey(key);
}

// Two processes write different values under one key at the same time; none is lost.
TEST_F(RegistryTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared"));  // the parent has the hive open too
  constexpr int kValuesPerWriter = 150;
  auto writer = [](const char* prefix) {
    return [prefix] {
      HKEY key = nullptr;
      if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                         nullptr) != ERROR_SUCCESS) {
        return 1;
      }
      for (int i = 0; i < kValuesPerWriter; ++i) {
        DWORD value = static_cast<DWORD>(i);
        std::string name = std::string(prefix) + std::to_string(i);
        if (RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != ERROR_SUCCESS) {
          return 2;
        }
      }
      RegCloseKey(key);
      return 0;
    };
  };
  pid_t first = test::StartChild(writer("a"));
  pid_t second = test::StartChild(writer("b"));
  EXPECT_EQ(0, test::WaitForChild(first));
  EXPECT_EQ(0, test::WaitForChild(second));

  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Shared", 0, KEY_READ, &key));
  DWORD values = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(2u * kValuesPerWriter, values);
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      DWORD value = 0, size = 4;
      std::string name = std::string(prefix) + std::to_string(i);
      ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
      EXPECT_EQ(static_cast<DWORD>(i), value);
    }
  }
  RegCloseKey(key);
}

// A test wraps the service to refuse what the hive files would allow.
TEST_F(RegistryTest, AWrapperInstalledAsDefaultSeesEveryCall) {
  class RefuseMachineWrites : public platform::ForwardingRegistryService {
   public:
    using ForwardingRegistryService::ForwardingRegistryService;
    LONG SetValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) override {
      if (key == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
      return ForwardingRegistryService::SetValue(key, name, type, data, size);
    }
  };
  RefuseMachineWrites wrapper(platform::RegistryService::Default());
  platform::RegistryService::SetDefault(&wrapper);
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(HKEY_LOCAL_MACHINE, "Top", "x"));
  EXPECT_EQ(ERROR_SUCCESS, SetString(HKEY_CURRENT_USER, "Top", "x"));
  platform::RegistryService::SetDefault(nullptr);
  EXPECT_EQ(ERROR_SUCCESS, SetString(HKEY_LOCAL_MACHINE, "Top", "x"));
}

}  // namespace
