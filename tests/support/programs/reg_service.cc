// reg_service: a stand-in for the suite's configuration service, for tests.
//
// Creates the service's shared block and its two events for the platform root in TAVOBJ_ROOT, as
// the service must: owned by this process's user, readable and writable by that user and by the
// group of the root's settings ([Service] Group) when there is one, by nobody else. Prints "ready"
// on standard output, then carries out requests against the registry hives of that root with this
// process's rights until SIGTERM or SIGINT, and removes the objects again.
//
//   reg_service            answers every request
//   reg_service --silent   takes requests and never answers (a hung service)
//   reg_service --oversize answers every read with a size field of 0xFFFFFFFF and a data field
//                          full of 'X' without a terminating zero (a careless service)
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/file_copy.h"
#include "platform/registry_service_block.h"
#include "platform/shared_memory.h"
#include "platform/system_parameters.h"
#include "tavobj/platform/broadcast.h"
#include "tavobj/platform/registry.h"

using platform::RegServiceBlock;

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void OnStop(int) { stop_requested = 1; }

enum class Mode { kAnswer, kSilent, kOversize };

// A text field as a string, or false when it has no terminating zero within the field.
template <size_t N>
bool TextOf(const char (&field)[N], std::string* text) {
  size_t length = platform::BlockTextLength(field);
  if (length == N) return false;
  text->assign(field, length);
  return true;
}

LONG DeleteTree(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    for (;;) {
      char name[256];
      DWORD length = sizeof(name);
      if (RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (DeleteTree(key, name) != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
  }
  return RegDeleteKey(root, path);
}

// Carries out the request in `block` and writes the reply fields.
void Serve(RegServiceBlock* block, Mode mode) {
  std::string path, name;
  if (!TextOf(block->key_path, &path) || !TextOf(block->value_name, &name)) {
    block->result = ERROR_INVALID_PARAMETER;
    return;
  }
  HKEY root = RegKeyFromValue(block->root_key);
  HKEY key = nullptr;
  LONG result = ERROR_SUCCESS;
  switch (block->operation) {
    case platform::kRegServiceCreateKey:
      result = RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      break;
    case platform::kRegServiceSetValue:
      if (block->size > sizeof(block->data)) {
        result = ERROR_INVALID_PARAMETER;
        break;
      }
      result = RegOpenKeyEx(root, path.c_str(), 0, KEY_SET_VALUE, &key);
      if (result == ERROR_SUCCESS) result = RegSetValueEx(key, name.c_str(), 0, block->type, block->data, block->size);
      break;
    case platform::kRegServiceEnumKey:
    case platform::kRegServiceEnumValue: {
      result = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key);
      if (result != ERROR_SUCCESS) break;
      char found[kRegMaxValueNameLength + 1];
      DWORD length = sizeof(found);
      result = block->operation == platform::kRegServiceEnumKey
                   ? RegEnumKeyEx(key, block->type, found, &length, nullptr, nullptr, nullptr, nullptr)
                   : RegEnumValue(key, block->type, found, &length, nullptr, nullptr, nullptr, nullptr);
      if (result == ERROR_SUCCESS) {
        length = std::min<DWORD>(length, sizeof(block->data) - 1);
        std::memcpy(block->data, found, length);
        block->data[length] = 0;
        block->size = length + 1;
      }
      break;
    }
    case platform::kRegServiceQueryValue: {
      result = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key);
      if (result != ERROR_SUCCESS) break;
      DWORD size = std::min<DWORD>(block->size, sizeof(block->data));
      DWORD type = 0;
      result = RegQueryValueEx(key, name.c_str(), nullptr, &type, block->data, &size);
      block->size = size;
      break;
    }
    case platform::kRegServiceQueryInfo: {
      result = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key);
      if (result != ERROR_SUCCESS) break;
      DWORD subkeys = 0, values = 0;
      FILETIME time{};
      result = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, &time);
      block->size = subkeys;
      block->type = values;
      std::memcpy(block->data, &time, sizeof(time));
      break;
    }
    case platform::kRegServiceDeleteKey:
      result = DeleteTree(root, path.c_str());
      break;
    case platform::kRegServiceDeleteValue:
      result = RegOpenKeyEx(root, path.c_str(), 0, KEY_SET_VALUE, &key);
      if (result == ERROR_SUCCESS) result = RegDeleteValue(key, name.c_str());
      break;
    case platform::kRegServiceSystemParameters:
      result = platform::SystemParametersInfo(block->action, block->parameter1, block->data, block->parameter2)
                   ? ERROR_SUCCESS
                   : ERROR_ACCESS_DENIED;
      break;
    case platform::kRegServiceBroadcast:
      result = static_cast<LONG>(BroadcastMessage(block->action, block->parameter1,
                                                  static_cast<LPARAM>(static_cast<std::int32_t>(block->parameter2))));
      break;
    case platform::kRegServiceCopyFile:
      result = platform::CopyFile(path.c_str(), name.c_str());
      break;
    default:
      result = ERROR_INVALID_PARAMETER;
      break;
  }
  if (key) RegCloseKey(key);
  block->result = result;
  if (mode == Mode::kOversize) {
    block->size = 0xFFFFFFFFu;
    block->type = 0xFFFFFFFFu;
    std::memset(block->data, 'X', sizeof(block->data));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::kAnswer;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--silent") == 0) {
      mode = Mode::kSilent;
    } else if (std::strcmp(argv[i], "--oversize") == 0) {
      mode = Mode::kOversize;
    } else {
      std::fprintf(stderr, "usage: reg_service [--silent | --oversize]\n");
      return 2;
    }
  }
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);

  std::string block_name = platform::SharedObjectName(platform::kRegServiceBlockName);
  std::string send_name = platform::SharedObjectName(platform::kRegServiceSendName);
  std::string ack_name = platform::SharedObjectName(platform::kRegServiceAckName);
  // The objects are never open to more than their owner until they have their group.
  ::umask(077);
  const gid_t group = platform::RegServiceMaker().group;
  auto share_with_group = [group](const std::string& file) {  // a semaphore's file
    return group == platform::ObjectMaker::kNoGroup ||
           (::chown(file.c_str(), static_cast<uid_t>(-1), group) == 0 && ::chmod(file.c_str(), 0660) == 0);
  };
  ::shm_unlink(block_name.c_str());
  ::sem_unlink(send_name.c_str());
  ::sem_unlink(ack_name.c_str());
  int descriptor = ::shm_open(block_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (descriptor < 0 || ::ftruncate(descriptor, sizeof(RegServiceBlock)) != 0 ||
      (group != platform::ObjectMaker::kNoGroup &&
       (::fchown(descriptor, static_cast<uid_t>(-1), group) != 0 || ::fchmod(descriptor, 0660) != 0))) {
    std::perror("reg_service: shared block");
    return 1;
  }
  auto* block = static_cast<RegServiceBlock*>(
      ::mmap(nullptr, sizeof(RegServiceBlock), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0));
  sem_t* send = ::sem_open(send_name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  sem_t* ack = ::sem_open(ack_name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (block == MAP_FAILED || send == SEM_FAILED || ack == SEM_FAILED ||
      !share_with_group(platform::NamedEvent::FileOf(send_name)) ||
      !share_with_group(platform::NamedEvent::FileOf(ack_name))) {
    std::perror("reg_service: events");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  int served = 0;
  while (!stop_requested) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += 50 * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    if (::sem_clockwait(send, CLOCK_MONOTONIC, &deadline) != 0) continue;
    if (mode == Mode::kSilent) continue;
    Serve(block, mode);
    ++served;
    ::sem_post(ack);
  }

  ::shm_unlink(block_name.c_str());
  ::sem_unlink(send_name.c_str());
  ::sem_unlink(ack_name.c_str());
  std::fprintf(stderr, "reg_service: served %d requests\n", served);
  return 0;
}
