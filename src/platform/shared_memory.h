// Named shared memory and named events between processes, over POSIX shared memory objects and
// named semaphores.
//
// The library only opens objects that a server process created; it never creates them, so an
// object that exists tells that its server runs. Names are derived from the platform root, so
// that servers and callers of different roots (a test's temporary root, another installation)
// never meet: SharedObjectName("X") is "/X." followed by 16 hexadecimal digits, the 64-bit FNV-1a
// hash of the registry folder's absolute path (<root>/registry, platform/settings.h).
#ifndef TAVOBJ_PLATFORM_SHARED_MEMORY_H_
#define TAVOBJ_PLATFORM_SHARED_MEMORY_H_

#include <semaphore.h>

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// The system-wide name of the object called `name` for the current platform root.
std::string SharedObjectName(const char* name);

// An open shared memory object of at least the size asked for.
class SharedMemory {
 public:
  // Opens the existing object `name` (a SharedObjectName) for reading and writing. Null when it
  // does not exist, cannot be opened, or holds fewer than `size` bytes.
  static std::unique_ptr<SharedMemory> Open(const std::string& name, size_t size);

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
  // Opens the existing event `name` (a SharedObjectName). Null when it does not exist.
  static std::unique_ptr<NamedEvent> Open(const std::string& name);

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
