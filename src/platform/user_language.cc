#include "platform/user_language.h"

#include <cerrno>
#include <cstdlib>

#include "platform/ini_file.h"
#include "platform/settings.h"

namespace platform {

std::uint16_t UserLanguage() {
  char value[32] = {};
  GetPrivateProfileString("System", "Language", "", value, sizeof value, Settings::ConfigFile());
  char* end = nullptr;
  errno = 0;
  const unsigned long language = std::strtoul(value, &end, 0);
  if (end == value || *end != '\0' || errno != 0 || language > 0xFFFF) return 0;
  return static_cast<std::uint16_t>(language);
}

}  // namespace platform
