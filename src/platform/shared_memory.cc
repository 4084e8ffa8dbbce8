#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/settings.h"

namespace platform {

namespace {

std::uint64_t Fnv1a64(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

timespec MonotonicDeadline(int timeout_ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

bool Passed(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

}  // namespace

std::string SharedObjectName(const char* name) {
  std::string folder = Settings::ServiceFolder("registry");
  if (folder.empty()) folder = Settings::Root() + "/registry";
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved)) folder = resolved;
  char tag[17];
  std::snprintf(tag, sizeof(tag), "%016llx", static_cast<unsigned long long>(Fnv1a64(folder)));
  return std::string("/") + name + "." + tag;
}

bool ObjectMaker::Trusts(const struct stat& object) const {
  if (!S_ISREG(object.st_mode)) return false;
  if (object.st_uid != 0 && (account == kNoAccount || object.st_uid != account)) return false;
  if (object.st_mode & S_IWOTH) return false;
  return (object.st_mode & S_IWGRP) == 0 || (group != kNoGroup && object.st_gid == group);
}

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& name, size_t size, const ObjectMaker& maker) {
  // Never block: an impostor could have made a FIFO where the object's file would be.
  int descriptor = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK, 0);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !maker.Trusts(info) || info.st_size < 0 ||
      static_cast<size_t>(info.st_size) < size) {
    // Nothing goes to a peer that is not trusted; a smaller object would fault on the first access
    // past its end.
    ::close(descriptor);
    return nullptr;
  }
  return std::unique_ptr<SharedMemory>(new SharedMemory(descriptor, size));
}

SharedMemory::~SharedMemory() {
  Unlock();
  ::close(descriptor_);
}

void* SharedMemory::Map() {
  void* view = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
  return view == MAP_FAILED ? nullptr : view;
}

void SharedMemory::Unmap(void* view) {
  if (view) ::munmap(view, size_);
}

bool SharedMemory::Lock(int timeout_ms) {
  if (kept_) return false;  // held for a request that never ended
  if (locked_) return true;
  timespec deadline = MonotonicDeadline(timeout_ms);
  for (;;) {
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (Passed(deadline)) return false;
    ::usleep(2000);
  }
}

void SharedMemory::Unlock() {
  if (!locked_ || kept_) return;
  ::flock(descriptor_, LOCK_UN);
  locked_ = false;
}

void SharedMemory::KeepLocked() {
  if (!locked_ || kept_) return;
  // The lock belongs to the open file description: a copy of the descriptor that is never
  // closed holds it after this object closes its own.
  if (::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0) >= 0) kept_ = true;
}

std::string NamedEvent::FileOf(const std::string& name) {
  return "/dev/shm/sem." + (name.empty() || name[0] != '/' ? name : name.substr(1));
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name, const ObjectMaker& maker) {
  struct stat info {};
  if (::stat(FileOf(name).c_str(), &info) != 0 || !maker.Trusts(info)) return nullptr;
  sem_t* semaphore = ::sem_open(name.c_str(), 0);
  if (semaphore == SEM_FAILED) return nullptr;
  return std::unique_ptr<NamedEvent>(new NamedEvent(semaphore));
}

NamedEvent::~NamedEvent() { ::sem_close(semaphore_); }

bool NamedEvent::Set() { return ::sem_post(semaphore_) == 0; }

bool NamedEvent::Wait(int timeout_ms) {
  timespec deadline = MonotonicDeadline(timeout_ms);
  for (;;) {
    if (::sem_clockwait(semaphore_, CLOCK_MONOTONIC, &deadline) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void NamedEvent::Clear() {
  while (::sem_trywait(semaphore_) == 0) {
  }
}

}  // namespace platform
