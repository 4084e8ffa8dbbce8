// Character classes and case mapping of the system code page, independent of the C locale.
// Bytes above 127 are neither letters nor spaces and map to themselves.
#ifndef TAVOBJ_PLATFORM_ASCII_H_
#define TAVOBJ_PLATFORM_ASCII_H_

namespace platform {

inline bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// strcmp without regard to ASCII case.
inline int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(ToLower(*a));
    unsigned char cb = static_cast<unsigned char>(ToLower(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_ASCII_H_
