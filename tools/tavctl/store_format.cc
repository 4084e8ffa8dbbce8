#include "store_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tavobj/engine/store_path.h"

namespace tavctl {

std::string FieldTypeName(BYTE type) {
  switch (type) {
    case kZdbTypeText0:
    case kZdbTypeText:
      return "text";
    case kZdbTypeBytes:
      return "bytes";
    case kZdbTypeVarBytes:
      return "varbytes";
    case kZdbTypeLong:
      return "long";
    case kZdbTypeShort:
      return "short";
    case kZdbTypeFloat:
      return "float";
    case kZdbTypeDate:
      return "date";
    case kZdbTypeGuid:
      return "guid";
    case kZdbTypeBool:
      return "bool";
    default:
      return "type " + std::to_string(type);
  }
}

namespace {

std::string Hex(const BYTE* bytes, DWORD length) {
  std::string text;
  char pair[3];
  for (DWORD i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

std::string QuotedText(const char* text, size_t length) {
  std::string quoted = "\"";
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

}  // namespace

std::string FormatFieldValue(const tagSCHMFLDINFO& field) {
  const BYTE* buffer = field.lpBuffer;
  if (!buffer) return "?";
  switch (field.bType) {
    case kZdbTypeText0:
    case kZdbTypeText: {
      const char* text = reinterpret_cast<const char*>(buffer);
      return QuotedText(text, strnlen(text, field.dwBufSize));
    }
    case kZdbTypeLong: {
      DWORD value;
      std::memcpy(&value, buffer, sizeof value);
      return std::to_string(value);
    }
    case kZdbTypeShort: {
      WORD value;
      std::memcpy(&value, buffer, sizeof value);
      return std::to_string(value);
    }
    case kZdbTypeFloat: {
      float value;
      std::memcpy(&value, buffer, sizeof value);
      char text[64];
      std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
      return text;
    }
    case kZdbTypeBool:
      return buffer[0] ? "yes" : "no";
    case kZdbTypeGuid: {
      GUID guid;
      std::memcpy(&guid, buffer, sizeof guid);
      char text[40];
      std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                    guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                    guid.Data4[5], guid.Data4[6], guid.Data4[7]);
      return text;
    }
    case kZdbTypeVarBytes:
      return "0x" + Hex(buffer, field.dwDataLen < field.dwBufSize ? field.dwDataLen : field.dwBufSize);
    default:
      return "0x" + Hex(buffer, field.dwBufSize);
  }
}

ZELDB* OpenStoreForReading(const char* path) {
  ZELDB* handle = ZDBInit(0, path, kZdbOpenReadOnly, kZdbInterfaceVersion);
  if (!handle) std::fprintf(stderr, "tavctl: cannot open store %s: %s\n", ZdbStorePathForDisplay(path).c_str(),
                            ZDBStatusText(ZDBInitError()));
  return handle;
}

bool SelectTable(ZELDB* handle, const char* table) {
  char* end = nullptr;
  unsigned long number = std::strtoul(table, &end, 10);
  const bool numeric = *table && end && *end == '\0' && number > 0 && number < 0x10000;
  WORD status =
      SchmSetCurrentTbl(handle, numeric ? ZdbTableNumber(static_cast<WORD>(number)) : table, 0);
  if (status != kZdbOk) std::fprintf(stderr, "tavctl: table %s: %s\n", table, ZDBStatusText(status));
  return status == kZdbOk;
}

}  // namespace tavctl
