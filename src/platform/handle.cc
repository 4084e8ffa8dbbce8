#include "tavobj/platform/handle.h"

#include <mutex>
#include <unordered_set>

namespace {

std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_set<const KernelObject*>& OpenObjects() {
  static std::unordered_set<const KernelObject*> objects;
  return objects;
}

}  // namespace

KernelObject::KernelObject() {
  std::lock_guard<std::mutex> lock(TableMutex());
  OpenObjects().insert(this);
}

KernelObject::~KernelObject() {
  std::lock_guard<std::mutex> lock(TableMutex());
  OpenObjects().erase(this);
}

bool KernelObject::IsOpen(HANDLE handle) {
  if (!handle) return false;
  std::lock_guard<std::mutex> lock(TableMutex());
  return OpenObjects().count(handle) > 0;
}

BOOL CloseHandle(HANDLE handle) {
  if (!KernelObject::IsOpen(handle)) return FALSE;
  delete handle;
  return TRUE;
}
