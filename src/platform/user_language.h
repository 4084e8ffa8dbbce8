// The language of this machine's user, as the desktop platform names languages: a 16-bit language
// identifier (primary language in the low 10 bits, sublanguage above; 0x0409 US English, 0x0407
// German, 0x040C French).
//
// It comes from the platform's settings file, <root>/platform.ini (platform/settings.h):
//   [System]
//   Language=0x0407
// in hexadecimal (with 0x) or decimal. Readers of resources that exist in several languages
// prefer it.
#ifndef TAVOBJ_PLATFORM_USER_LANGUAGE_H_
#define TAVOBJ_PLATFORM_USER_LANGUAGE_H_

#include <cstdint>

namespace platform {

constexpr std::uint16_t kLanguageUsEnglish = 0x0409;

// The configured language, or 0 (no language) when the setting is missing or not a language.
std::uint16_t UserLanguage();

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_USER_LANGUAGE_H_
