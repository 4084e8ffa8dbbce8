#include "platform/registry_service_block.h"

#include <mutex>

namespace platform {

namespace {
std::mutex waits_mutex;
RegServiceWaitLimits waits;
}  // namespace

RegServiceWaitLimits RegServiceWaits() {
  std::lock_guard<std::mutex> lock(waits_mutex);
  return waits;
}

void SetRegServiceWaits(const RegServiceWaitLimits& limits) {
  std::lock_guard<std::mutex> lock(waits_mutex);
  waits = limits;
}

}  // namespace platform
