#include "tavobj/zel_field_info.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tavobj/string_ext.h"

// Conversions by field type (the value buffer is read or written in place):
//
// Type   AsString                AsDWord / AsWord                 AsFloat
// 0, 1   the text                the text's whole number (AsInt)  the text's number (AsFloat)
// 7      "%d" of the signed value the value / low 16 bits         signed value
// 8      "%d", sign-extended     zero-extended / the value        sign-extended value
// 9      "%.2f"                  truncated toward zero            the value
// 18     "Yes" / "No"            the byte                         the byte
// other  empty                   0                                0
//
// Type   SetValue(text)   SetValue(WORD)     SetValue(DWORD)        SetValue(float)
// 0, 1   see StoreText    "%d", as text      "%ld" (signed), text   "%.2f", as text
// 7      AsInt            zero-extended      the value              truncated toward zero
// 8      AsInt, 16 bits   the value          low 16 bits            truncated, low 16 bits
// 9      AsFloat          as float           as float (unsigned)    the value
// 18     nothing          low 8 bits         low 8 bits             nothing
// other  nothing          nothing            nothing                nothing

namespace {

template <typename T>
T ReadAs(const BYTE* buffer) {
  T value;
  std::memcpy(&value, buffer, sizeof value);
  return value;
}

template <typename T>
void WriteAs(BYTE* buffer, T value) {
  std::memcpy(buffer, &value, sizeof value);
}

// A float truncated toward zero as a 32-bit pattern; NaN gives 0 and values beyond 64 bits are
// clamped, so that no conversion is undefined.
std::uint32_t TruncateToBits(float value) {
  if (std::isnan(value)) return 0;
  double truncated = std::trunc(static_cast<double>(value));
  if (truncated >= 9.2e18) return 0xFFFFFFFFu;
  if (truncated <= -9.2e18) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(truncated));
}

}  // namespace

void CZelFieldInfo::Clear() {
  if (HasBuffer()) std::memset(lpField->lpBuffer, 0, lpField->dwBufSize);
}

// Text into a text field: a text shorter than the buffer goes in with its terminator; a longer
// one keeps its first (buffer size - 2) characters, terminated right after them.
void CZelFieldInfo::SetValue(const char* text) {
  if (!HasBuffer()) return;
  if (!text) text = "";
  BYTE* buffer = lpField->lpBuffer;
  const DWORD size = lpField->dwBufSize;
  switch (lpField->bType) {
    case kZdbTypeText0:
    case kZdbTypeText: {
      size_t length = std::strlen(text);
      if (length < size) {
        std::memcpy(buffer, text, length + 1);
      } else if (size >= 2) {
        std::memcpy(buffer, text, size - 2);
        buffer[size - 2] = 0;
      } else {
        buffer[0] = 0;
      }
      return;
    }
    case kZdbTypeLong:
      WriteAs<std::uint32_t>(buffer, static_cast<std::uint32_t>(CStringExt(text).AsInt()));
      return;
    case kZdbTypeShort:
      WriteAs<std::uint16_t>(buffer, static_cast<std::uint16_t>(CStringExt(text).AsInt()));
      return;
    case kZdbTypeFloat:
      WriteAs<float>(buffer, CStringExt(text).AsFloat());
      return;
    default:
      return;
  }
}

// A 16-bit value stores exactly as the same value widened: its "%ld" text equals its "%d" text.
void CZelFieldInfo::SetValue(WORD value) { SetValue(static_cast<DWORD>(value)); }

void CZelFieldInfo::SetValue(DWORD value) {
  if (!HasBuffer()) return;
  BYTE* buffer = lpField->lpBuffer;
  switch (lpField->bType) {
    case kZdbTypeText0:
    case kZdbTypeText: {
      CString text;
      text.Format("%ld", static_cast<long>(static_cast<LONG>(value)));  // a 32-bit long: signed
      SetValue(text.c_str());
      return;
    }
    case kZdbTypeLong:
      WriteAs<std::uint32_t>(buffer, value);
      return;
    case kZdbTypeShort:
      WriteAs<std::uint16_t>(buffer, static_cast<std::uint16_t>(value));
      return;
    case kZdbTypeFloat:
      WriteAs<float>(buffer, static_cast<float>(value));
      return;
    case kZdbTypeBool:
      buffer[0] = static_cast<BYTE>(value);
      return;
    default:
      return;
  }
}

void CZelFieldInfo::SetValue(float value) {
  if (!HasBuffer()) return;
  BYTE* buffer = lpField->lpBuffer;
  switch (lpField->bType) {
    case kZdbTypeText0:
    case kZdbTypeText: {
      CString text;
      text.Format("%.2f", static_cast<double>(value));
      SetValue(text.c_str());
      return;
    }
    case kZdbTypeLong:
      WriteAs<std::uint32_t>(buffer, TruncateToBits(value));
      return;
    case kZdbTypeShort:
      WriteAs<std::uint16_t>(buffer, static_cast<std::uint16_t>(TruncateToBits(value)));
      return;
    case kZdbTypeFloat:
      WriteAs<float>(buffer, value);
      return;
    default:
      return;
  }
}

void CZelFieldInfo::SetValue(const void* bytes, DWORD length) {
  if (!HasBuffer()) return;
  // The buffer is the engine's: a longer block is cut to its size rather than written past it.
  if (length > lpField->dwBufSize) length = lpField->dwBufSize;
  if (length != 0 && bytes) std::memcpy(lpField->lpBuffer, bytes, length);
  lpField->dwDataLen = length;
}

CString CZelFieldInfo::AsString() const {
  if (!HasBuffer()) return CString();
  const BYTE* buffer = lpField->lpBuffer;
  CString text;
  switch (lpField->bType) {
    case kZdbTypeText0:
    case kZdbTypeText:
      return CString(std::string_view(reinterpret_cast<const char*>(buffer),
                                      strnlen(reinterpret_cast<const char*>(buffer), lpField->dwBufSize)));
    case kZdbTypeLong:
      text.Format("%d", static_cast<int>(ReadAs<std::int32_t>(buffer)));
      return text;
    case kZdbTypeShort:
      text.Format("%d", static_cast<int>(ReadAs<std::int16_t>(buffer)));
      return text;
    case kZdbTypeFloat:
      text.Format("%.2f", static_cast<double>(ReadAs<float>(buffer)));
      return text;
    case kZdbTypeBool:
      return CString(buffer[0] ? "Yes" : "No");
    default:
      return CString();
  }
}

DWORD CZelFieldInfo::AsDWord() const {
  if (!HasBuffer()) return 0;
  const BYTE* buffer = lpField->lpBuffer;
  switch (lpField->bType) {
    case kZdbTypeText0:
    case kZdbTypeText:
      return static_cast<DWORD>(CStringExt(AsString()).AsInt());
    case kZdbTypeLong:
      return ReadAs<std::uint32_t>(buffer);
    case kZdbTypeShort:
      return ReadAs<std::uint16_t>(buffer);
    case kZdbTypeFloat:
      return TruncateToBits(ReadAs<float>(buffer));
    case kZdbTypeBool:
      return buffer[0];
    default:
      return 0;
  }
}

WORD CZelFieldInfo::AsWord() const {
  if (HasBuffer() && lpField->bType == kZdbTypeShort) return ReadAs<std::uint16_t>(lpField->lpBuffer);
  return static_cast<WORD>(AsDWord());
}

float CZelFieldInfo::AsFloat() const {
  if (!HasBuffer()) return 0;
  const BYTE* buffer = lpField->lpBuffer;
  switch (lpField->bType) {
    case kZdbTypeText0:
    case kZdbTypeText:
      return CStringExt(AsString()).AsFloat();
    case kZdbTypeLong:
      return static_cast<float>(ReadAs<std::int32_t>(buffer));
    case kZdbTypeShort:
      return static_cast<float>(ReadAs<std::int16_t>(buffer));
    case kZdbTypeFloat:
      return ReadAs<float>(buffer);
    case kZdbTypeBool:
      return static_cast<float>(buffer[0]);
    default:
      return 0;
  }
}
