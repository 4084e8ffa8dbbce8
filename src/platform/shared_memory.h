// Named shared memory and named events between processes, over POSIX shared memory objects and
// named semaphores.
//
// The library only opens objects that a server process created; it never creates them, so an
// object that exists tells that its server runs. Names are derived from the platform root, so
// that servers and callers of different roots (a test's temporary root, another installation)
// never meet: SharedObjectName("X") is "/X." followed by 16 hexadecimal digits, the 64-bit FNV-1a
// hash of the registry folder's absolute path (<root>/registry, platform/settings.h).
//
// Names are predictable, so anyone could make an object of that name first. A caller therefore
// opens only objects that its trusted maker made (ObjectMaker): owned by root or by the maker's
// account, and writable by no other user except through the maker's group. The check looks at
// the object itself (shared memory) or at its file in /dev/shm before opening it (a semaphore):
// that folder is sticky, so nobody but the owner can replace an object that passed.
#ifndef TAVOBJ_PLATFORM_SHARED_MEMORY_H_
#define TAVOBJ_PLATFORM_SHARED_MEMORY_H_

#include <semaphore.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// The system-wide name of the object called `name` for the current platform root.
std::string SharedObjectName(const char* name);

// Whom a caller trusts to have made the objects it opens.
struct ObjectMaker {
  static constexpr uid_t kNoAccount = static_cast<uid_t>(-1);
  static constexpr gid_t kNoGroup = static_cast<gid_t>(-1);
  uid_t account = kNoAccount;  // besides root
  gid_t group = kNoGroup;      // the one group that may write the objects too

  // Owned by root or `account`, and writable by nobody else except the members of `group`.
  bool Trusts(const struct stat& object) const;
};

// An open shared memory object of at least the size asked for.
class SharedMemory {
 public:
  // Opens the existing object `name` (a SharedObjectName) for reading and writing. Null when it
  // does not exist, cannot be opened, holds fewer than `size` bytes, or `maker` did not make it.
  static std::unique_ptr<SharedMemory> Open(const std::string& name, size_t size, const ObjectMaker& maker);

  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  size_t size() const { return size_; }

  // A read-write view of the first size() bytes, or null. Release it with Unmap.
  void* Map();
  void Unmap(void* view);

  // Takes the object's exclusive lock, shared by every process that opened it, waiting at most
  // `timeout_ms`. The lock is released by Unlock or when this object is destroyed, also when the
  // process ends. False on time-out.
  bool Lock(int timeout_ms);
  void Unlock();
  // Keeps the lock taken until this process ends, whatever happens to this object afterwards;
  // Lock fails from then on.
  void KeepLocked();

 private:
  SharedMemory(int descriptor, size_t size) : descriptor_(descriptor), size_(size) {}

  int descriptor_;
  size_t size_;
  bool locked_ = false;
  bool kept_ = false;
};

// An open named event: Set wakes one waiter; a Set that no one waits for stays pending.
class NamedEvent {
 public:
  // Opens the existing event `name` (a SharedObjectName). Null when it does not exist or `maker`
  // did not make it.
  static std::unique_ptr<NamedEvent> Open(const std::string& name, const ObjectMaker& maker);
  // The file that holds the event `name` (in /dev/shm).
  static std::string FileOf(const std::string& name);

  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  bool Set();
  // Waits at most `timeout_ms` for the event; false on time-out or error.
  bool Wait(int timeout_ms);
  // Drops pending Sets.
  void Clear();

 private:
  explicit NamedEvent(sem_t* semaphore) : semaphore_(semaphore) {}

  sem_t* semaphore_;
};

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_SHARED_MEMORY_H_
