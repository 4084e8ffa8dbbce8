#include "platform/local_time.h"

#include <time.h>

namespace platform {

bool CurrentLocalTime(LocalTime* now) {
  const time_t seconds = ::time(nullptr);
  struct tm parts;
  if (seconds == static_cast<time_t>(-1) || ::localtime_r(&seconds, &parts) == nullptr) return false;
  *now = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
  return true;
}

}  // namespace platform
