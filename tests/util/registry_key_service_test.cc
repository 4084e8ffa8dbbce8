// CRegistryKey's fallback to the configuration service, end to end with the service stand-in
// (tests/support/programs/reg_service.cc) running as a second process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>


#include <cstring>
#include <string>

#include "platform/registry_service.h"
#include "platform/registry_service_block.h"
#include "platform/shared_memory.h"
#include "platform/system_parameters.h"
#include "support/reg_service_server.h"
#include "support/registry_values.h"
#include "support/run_as_user.h"
#include "support/temp_dir.h"
#include "tavobj/registry_key.h"

namespace {

// Refuses every write to the machine hive, as its file permissions refuse an ordinary user.
class ReadOnlyMachineHive : public platform::ForwardingRegistryService {
 public:
  ReadOnlyMachineHive() : ForwardingRegistryService(platform::RegistryService::Default()) {
    platform::RegistryService::SetDefault(this);
  }
  ~ReadOnlyMachineHive() override { platform::RegistryService::SetDefault(nullptr); }

  LONG OpenKey(HKEY key, const char* sub_key, REGSAM access, HKEY* result) override {
    if (key == HKEY_LOCAL_MACHINE && (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY))) return ERROR_ACCESS_DENIED;
    return ForwardingRegistryService::OpenKey(key, sub_key, access, result);
  }
  LONG CreateKey(HKEY key, const char* sub_key, const char* key_class, REGSAM access, HKEY* result,
                 DWORD* disposition) override {
    if (key == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
    return ForwardingRegistryService::CreateKey(key, sub_key, key_class, access, result, disposition);
  }
  LONG SetValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) override {
    if (key == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
    return ForwardingRegistryService::SetValue(key, name, type, data, size);
  }
  LONG DeleteKey(HKEY key, const char* sub_key) override {
    if (key == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
    return ForwardingRegistryService::DeleteKey(key, sub_key);
  }
};

class RegistryServiceTest : public test::PlatformTest {
 protected:
  // The service stand-in runs as this test's user, and shares its objects with the group of the
  // unprivileged user that some tests switch to.
  RegistryServiceTest() {
    std::string config = "[Service]\n";
    if (const passwd* user = ::getpwuid(::geteuid())) config += std::string("Account=") + user->pw_name + "\n";
    const group* users = ::getgrgid(test::kUnprivilegedUid);
    if (::geteuid() == 0 && users) config += std::string("Group=") + users->gr_name + "\n";
    WritePlatformConfig(config);
  }
  ~RegistryServiceTest() override { platform::SetRegServiceWaits(platform::RegServiceWaitLimits()); }

  void StartServer(const std::string& option = "") { ASSERT_TRUE(server_.Start(root_.path(), option)); }

  // Reads a value of the machine hive directly, without the service.
  static std::string MachineString(const char* path, const char* name) {
    return test::GetRegistryString(HKEY_LOCAL_MACHINE, path, name);
  }

  test::RegServiceServer server_;
};

TEST_F(RegistryServiceTest, WithoutTheServiceARefusedWriteStaysRefused) {
  ReadOnlyMachineHive refuse;
  CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Tav", nullptr);
  EXPECT_FALSE(key.IsValid());
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError());
  EXPECT_EQ(0, key.SetValue("Name", "value"));
  EXPECT_EQ(0ul, key.GetNumKeys());
}

TEST_F(RegistryServiceTest, ARefusedWriteGoesThroughTheServiceAndLands) {
  StartServer();
  ReadOnlyMachineHive refuse;
  CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Tav", nullptr);
  EXPECT_EQ(ERROR_SUCCESS, key.GetLastError());
  EXPECT_FALSE(key.IsValid()) << "a key only the service could create leaves no handle";

  EXPECT_EQ(1, key.SetValue("Name", "value"));
  EXPECT_EQ(1, key.SetValue("Number", 258ul));
  EXPECT_EQ(1, key.SetValue(nullptr, "default"));
  EXPECT_EQ("value", MachineString("SOFTWARE\\Policies\\Tav", "Name"));
  EXPECT_EQ("default", MachineString("SOFTWARE\\Policies\\Tav", nullptr));

  // Reads through the service too, since the object has no handle.
  EXPECT_EQ(CString("value"), key.QueryString("Name"));
  EXPECT_EQ(258ul, key.QueryDWord("Number"));
  CString name;
  EXPECT_EQ(1, key.EnumValue(1, name));
  EXPECT_EQ(CString("Number"), name);
  EXPECT_EQ(3ul, key.GetNumValues());
  EXPECT_EQ(0ul, key.GetNumKeys());
  EXPECT_EQ(0, key.EnumKey(0, name));
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, key.GetLastError());
  EXPECT_EQ(0, key.QueryDWord("Missing"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError());

  EXPECT_EQ(1, key.DeleteValue("Number"));
  EXPECT_EQ("<no value>", MachineString("SOFTWARE\\Policies\\Tav", "Number"));

  // A fresh key object always hands DeleteKey to the service when it runs.
  CRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Tav\\Sub\\Deeper", nullptr).SetValue("v", 1ul);
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Tav\\Sub\\Deeper"));
  EXPECT_EQ(ERROR_SUCCESS, CRegistryKey::DeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Tav"));
  EXPECT_FALSE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Tav"));
  EXPECT_TRUE(test::RegistryKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies"));
}

TEST_F(RegistryServiceTest, AnUnprivilegedProcessWritesTheMachineHiveThroughTheService) {
  if (::geteuid() != 0) GTEST_SKIP() << "the service needs more rights than its caller: run as root";
  CRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE", nullptr);  // the hive file exists, owned by root
  ASSERT_TRUE(test::MakeReachable(root_.path(), root_.path() + "/registry"));
  ASSERT_EQ(0, ::chmod((root_.path() + "/registry/machine.hive").c_str(), 0644));  // whatever the umask
  StartServer();

  int status = test::RunInChild(
      [] {
        HKEY probe = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Probe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &probe,
                           nullptr) != ERROR_ACCESS_DENIED) {
          return 10;  // the hive must be refused locally for the test to mean anything
        }
        CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Desktop", nullptr);
        if (key.GetLastError() != ERROR_SUCCESS) return 1;
        if (!key.SetValue("Wallpaper", "none")) return 2;
        if (key.QueryString("Wallpaper") != CString("none")) return 3;
        return 0;
      },
      /*unprivileged=*/true);
  EXPECT_EQ(0, status);
  EXPECT_EQ("none", MachineString("SOFTWARE\\Policies\\Desktop", "Wallpaper"));
}

// Anyone can make objects of the service's names first: a caller sends nothing to objects that
// the service did not make, and its local result stands.
TEST_F(RegistryServiceTest, ObjectsMadeByAnotherUserReceiveNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "making the objects as another user needs root";
  const std::string block_name = platform::SharedObjectName(platform::kRegServiceBlockName);
  const std::string send_name = platform::SharedObjectName(platform::kRegServiceSendName);
  const std::string ack_name = platform::SharedObjectName(platform::kRegServiceAckName);
  int ready[2], done[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(done));
  // The impostor makes all three open to everyone, as the service once did, and reports whether a
  // request came (a post of the send event stays counted until someone takes it).
  pid_t impostor = test::StartChild(
      [&] {
        ::umask(0);
        int block = ::shm_open(block_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        sem_t* send = ::sem_open(send_name.c_str(), O_CREAT | O_EXCL, 0666, 0);
        sem_t* ack = ::sem_open(ack_name.c_str(), O_CREAT | O_EXCL, 0666, 0);
        if (block < 0 || ::ftruncate(block, sizeof(platform::RegServiceBlock)) != 0 || send == SEM_FAILED ||
            ack == SEM_FAILED) {
          return 2;
        }
        char go = 0;
        if (::write(ready[1], "r", 1) != 1 || ::read(done[0], &go, 1) != 1) return 3;
        const bool asked = ::sem_trywait(send) == 0;
        ::shm_unlink(block_name.c_str());
        ::sem_unlink(send_name.c_str());
        ::sem_unlink(ack_name.c_str());
        return asked ? 1 : 0;
      },
      /*unprivileged=*/true);
  char signal = 0;
  ASSERT_EQ(1, ::read(ready[0], &signal, 1));
  ::close(ready[0]);
  ::close(ready[1]);
  {
    ReadOnlyMachineHive refuse;
    CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\Secret", nullptr);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.GetLastError());  // the local result
    EXPECT_EQ(0, key.SetValue("Password", "not for strangers"));
    EXPECT_EQ(1, CRegistryKey::CopyFile(root_.WriteFile("from.txt", "x").c_str(), root_.File("to.txt").c_str()));
    EXPECT_EQ("x", test::TempDir::ReadFile(root_.File("to.txt")));  // copied here, not by the impostor
  }
  EXPECT_EQ(1, ::write(done[1], "d", 1));
  EXPECT_EQ(0, test::WaitForChild(impostor)) << "a request reached objects made by another user";
  ::close(done[0]);
  ::close(done[1]);
}

TEST(RegServiceMakerTest, TrustsRootOrTheAccountAndNoWriterOutsideTheGroup) {
  platform::ObjectMaker maker;
  maker.account = 1001;
  maker.group = 2002;
  struct Case {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool trusted;
  } const cases[] = {
      {0, 0, 0600, true},       {1001, 0, 0600, true},    {1001, 2002, 0660, true},  {0, 2002, 0660, true},
      {0, 0, 0644, true},       {1234, 1234, 0600, false},  // made by someone else
      {0, 0, 0666, false},      {0, 0, 0602, false},        // anyone may write
      {0, 3003, 0660, false},   {0, 3003, 0620, false},     // another group may write
  };
  for (const Case& c : cases) {
    struct stat object {};
    object.st_uid = c.owner;
    object.st_gid = c.group;
    object.st_mode = S_IFREG | c.mode;
    EXPECT_EQ(maker.Trusts(object), c.trusted) << c.owner << " " << c.group << " " << std::oct << c.mode;
  }
  struct stat fifo {};
  fifo.st_mode = S_IFIFO | 0600;
  EXPECT_FALSE(maker.Trusts(fifo));
  EXPECT_FALSE(platform::ObjectMaker().Trusts([] {
    struct stat object {};
    object.st_uid = 1001;
    object.st_mode = S_IFREG | 0600;
    return object;
  }()));  // without an account in the settings, only root is trusted
}

// Reading a value larger than the caller's buffer fails locally; the service's reply is cut to
// the buffer.
TEST_F(RegistryServiceTest, ARepliedValueIsCutToTheCallersBuffer) {
  std::string big(1000, 'b');
  CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Big", nullptr);
  ASSERT_EQ(1, key.SetValue("Text", big.c_str()));
  StartServer();
  char buffer[16];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(ERROR_SUCCESS, key.Query("Text", buffer, 10));
  EXPECT_EQ(std::string(10, 'b'), std::string(buffer, 10));
  EXPECT_EQ(std::string(6, '#'), std::string(buffer + 10, 6)) << "nothing written past the buffer";
  EXPECT_EQ(CString(std::string(260, 'b')), key.QueryString("Text"));
}

// A careless service claims more than its block holds: every reader stays within its buffers.
TEST_F(RegistryServiceTest, OversizedReplySizesAreCheckedBeforeUse) {
  {
    CRegistryKey setup(HKEY_LOCAL_MACHINE, "SOFTWARE\\Anything\\Sub", nullptr);
    CRegistryKey parent(HKEY_LOCAL_MACHINE, "SOFTWARE\\Anything", nullptr);
    parent.SetValue("v", "short");
  }
  StartServer("--oversize");
  ReadOnlyMachineHive refuse;
  CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Anything", nullptr);
  ASSERT_EQ(ERROR_SUCCESS, key.GetLastError());
  EXPECT_FALSE(key.IsValid()) << "every request goes to the service";

  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(ERROR_SUCCESS, key.Query("v", buffer, 4));
  EXPECT_EQ("XXXX####", std::string(buffer, 8));
  EXPECT_EQ(260, key.QueryString("v").GetLength());
  EXPECT_EQ(0x58585858ul, key.QueryDWord("v"));
  CString name;
  EXPECT_EQ(1, key.EnumKey(0, name));
  EXPECT_EQ(259, name.GetLength());
  EXPECT_EQ(1, key.EnumValue(0, name));
  EXPECT_EQ(259, name.GetLength());
}

TEST_F(RegistryServiceTest, ASilentServiceCostsABoundedWait) {
  StartServer("--silent");
  // In a child, because the child's lock on the block stays taken after the time-out.
  int status = test::RunInChild([] {
    platform::SetRegServiceWaits({/*lock_ms=*/200, /*reply_ms=*/300});
    ReadOnlyMachineHive refuse;
    CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Hung", nullptr);
    if (key.GetLastError() != ERROR_FILE_NOT_FOUND) return 1;  // the service timed out; read-only open failed
    CRegistryKey current_user(HKEY_CURRENT_USER, "Software\\Fine", nullptr);
    if (!current_user.IsValid()) return 2;
    // The block stays locked: a second request does not wait for a reply any more.
    CRegistryKey again;
    if (again.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Hung", nullptr)) return 3;
    if (CRegistryKey::SendGlobalMessage(0x0400, 0, 0) != ERROR_SUCCESS) return 4;  // done locally
    return 0;
  });
  EXPECT_EQ(0, status);
}

// Requests of several processes take turns on the one block: none overwrites another.
TEST_F(RegistryServiceTest, ConcurrentCallersTakeTurnsOnTheBlock) {
  CRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Turns", nullptr);
  StartServer();
  constexpr int kValues = 40;
  auto writer = [](const char* prefix) {
    return [prefix] {
      ReadOnlyMachineHive refuse;
      CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Turns", nullptr);
      for (int i = 0; i < kValues; ++i) {
        std::string name = std::string(prefix) + std::to_string(i);
        std::string value = name + "-value";
        if (!key.SetValue(name.c_str(), value.c_str())) return 1;
      }
      return 0;
    };
  };
  pid_t first = test::StartChild(writer("a"));
  pid_t second = test::StartChild(writer("b"));
  EXPECT_EQ(0, test::WaitForChild(first));
  EXPECT_EQ(0, test::WaitForChild(second));
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kValues; ++i) {
      std::string name = std::string(prefix) + std::to_string(i);
      EXPECT_EQ(name + "-value", MachineString("SOFTWARE\\Turns", name.c_str()));
    }
  }
}

TEST_F(RegistryServiceTest, StaticOperationsGoToTheService) {
  StartServer();
  std::string from = root_.WriteFile("from.txt", "copied by the service");
  std::string to = root_.File("to.txt");
  EXPECT_EQ(1, CRegistryKey::CopyFile(from.c_str(), to.c_str()));
  EXPECT_EQ("copied by the service", test::TempDir::ReadFile(to));
  EXPECT_EQ(0, CRegistryKey::CopyFile(root_.File("missing").c_str(), to.c_str()));

  // The service runs as this user here, so its current-user hive is ours.
  EXPECT_EQ(1, CRegistryKey::SystemParametersInfo(0x0014, 5, nullptr, 0, 0));
  CRegistryKey parameters(HKEY_CURRENT_USER, platform::kSystemParametersKey, nullptr);
  EXPECT_EQ(5ul, parameters.QueryDWord("20"));
  EXPECT_EQ(ERROR_SUCCESS, CRegistryKey::SendGlobalMessage(0x0400, 1, 2));

  // Texts that do not fit the block are not sent; the local operation runs instead.
  std::string long_path = root_.File(std::string(2400, 'p'));
  EXPECT_EQ(0, CRegistryKey::CopyFile(long_path.c_str(), to.c_str()));
}

}  // namespace
