// tavctl reg: read and change the registry of the platform root (TAVOBJ_ROOT), so that a person can
// see what a delivery or a policy wrote.
//
//   tavctl reg query  KEY [NAME]              the values of KEY, or the value NAME
//   tavctl reg set    KEY NAME TYPE [DATA...] TYPE: sz, expand_sz, dword, binary, multi_sz, none
//   tavctl reg delete KEY [NAME]              the value NAME, or KEY with everything below it
//   tavctl reg tree   KEY                     KEY, its values and all its subkeys
//
// KEY starts with a root: HKLM, HKCU, HKCR, HKU or their long names (HKEY_LOCAL_MACHINE...). NAME
// "@" is the key's default value. Data: sz and expand_sz one text; dword a number (0x... for hex);
// binary hexadecimal bytes ("01 02 ff" or "0102ff"); multi_sz one argument per string. Writes and
// deletions go through CRegistryKey, so that they reach the configuration service when the hive
// refuses this user.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "platform/ascii.h"
#include "registry_report.h"
#include "tavobj/registry_key.h"

namespace tavctl {
namespace {

// Pairs the short and long spelling of a root with the value that ParseKey turns into a root
// handle through RegKeyFromValue.
struct RootName {
  const char* short_name;
  const char* long_name;
  DWORD value;
};

// Searched in order by ParseRegistryKey. Either spelling matches without regard to case, and the
// long name is the one the listing prints as the key's heading.
const RootName kRoots[] = {
    {"HKCR", "HKEY_CLASSES_ROOT", 0x80000000u},
    {"HKCU", "HKEY_CURRENT_USER", 0x80000001u},
    {"HKLM", "HKEY_LOCAL_MACHINE", 0x80000002u},
    {"HKU", "HKEY_USERS", 0x80000003u},
};

// One value type in three spellings: the word given to set, the REG_ name, and the type number.
struct TypeName {
  const char* option;
  const char* name;
  DWORD type;
};

// Read both ways. ParseValueType accepts the option word or the REG_ name, and TypeText prints the
// REG_ name of the first entry whose number matches.
const TypeName kTypes[] = {
    {"none", "REG_NONE", REG_NONE},       {"sz", "REG_SZ", REG_SZ},
    {"expand_sz", "REG_EXPAND_SZ", REG_EXPAND_SZ}, {"binary", "REG_BINARY", REG_BINARY},
    {"dword", "REG_DWORD", REG_DWORD},    {"multi_sz", "REG_MULTI_SZ", REG_MULTI_SZ},
};

// Codes not listed here print as "failed"; Fail still shows the number beside the text.
const char* ErrorName(LONG code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return "not found";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_INVALID_HANDLE:
      return "no such root";
    case ERROR_BAD_PATHNAME:
      return "bad key path";
    case ERROR_BUSY:
      return "hive busy";
    case ERROR_BADDB:
      return "hive file damaged";
    case ERROR_NOT_REGISTRY_FILE:
      return "not a hive file";
    case ERROR_ALREADY_EXISTS:
      return "already exists";
    case ERROR_TIMEOUT:
      return "the configuration service did not answer";
    default:
      return "failed";
  }
}

// Prints "tavctl reg: WHAT: TEXT (CODE)" to standard error and returns 1, the failure exit code,
// so the verbs can return its result directly.
int Fail(const char* what, LONG code) {
  std::fprintf(stderr, "tavctl reg: %s: %s (%ld)\n", what, ErrorName(code), static_cast<long>(code));
  return 1;
}

}  // namespace

// Splits at the first backslash. "HKLM\Software\X" gives head "HKLM" and path "Software\X", while
// "HKLM" alone or "HKLM\" gives an empty path, which opens the root itself. root_name always
// receives the long name, whichever spelling was typed.
bool ParseRegistryKey(const char* text, DWORD* root, std::string* path, std::string* root_name, std::string* error) {
  std::string key(text);
  size_t separator = key.find('\\');
  std::string head = key.substr(0, separator);
  *path = separator == std::string::npos ? std::string() : key.substr(separator + 1);
  for (const RootName& name : kRoots) {
    if (platform::CompareNoCase(head.c_str(), name.short_name) == 0 ||
        platform::CompareNoCase(head.c_str(), name.long_name) == 0) {
      *root = name.value;
      *root_name = name.long_name;
      return true;
    }
  }
  *error = "unknown root '" + head + "' (HKLM, HKCU, HKCR or HKU)";
  return false;
}

// Matches without regard to case, so "dword" and "reg_dword" both give REG_DWORD. Leaves type
// untouched when it returns false.
bool ParseValueType(const char* word, DWORD* type) {
  for (const TypeName& name : kTypes) {
    if (platform::CompareNoCase(word, name.option) == 0 || platform::CompareNoCase(word, name.name) == 0) {
      *type = name.type;
      return true;
    }
  }
  return false;
}

namespace {

// Splits "HKLM\path" into the root and the path below it. False (with a message) for an unknown root.
bool ParseKey(const char* text, HKEY* root, std::string* path, std::string* root_name) {
  DWORD value = 0;
  std::string error;
  if (!ParseRegistryKey(text, &value, path, root_name, &error)) {
    // The message goes to standard error here, so the caller only has to return the usage code.
    std::fprintf(stderr, "tavctl reg: %s\n", error.c_str());
    return false;
  }
  *root = RegKeyFromValue(value);
  return true;
}

// "@" becomes the empty name, which the registry calls use for the key's default value; any other
// word passes through unchanged.
const char* ValueName(const char* argument) { return std::strcmp(argument, "@") == 0 ? "" : argument; }

std::string TypeText(DWORD type) {
  for (const TypeName& name : kTypes) {
    if (name.type == type) return name.name;
  }
  // A type outside kTypes prints as "type " followed by its number.
  return "type " + std::to_string(type);
}

// A value's data as one line of text.
std::string DataText(DWORD type, const std::vector<BYTE>& data) {
  // Copies bytes up to the first zero or the end of the range and writes each byte below 32 as
  // \xNN, so a tab prints as \x09 and the output stays on one line. Bytes from 128 up pass through
  // unchanged.
  auto text_of = [](const BYTE* bytes, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && bytes[i]; ++i) {
      char c = static_cast<char>(bytes[i]);
      if (static_cast<unsigned char>(c) < 32) {
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\x%02x", bytes[i]);
        text += escaped;
      } else {
        text += c;
      }
    }
    return text;
  };
  // Empty string data falls through to the hex dump below, which prints nothing for zero bytes.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && !data.empty()) return text_of(data.data(), data.size());
  // Only data of exactly four bytes is shown as a number, copied in host byte order: on a
  // little-endian host the bytes 2a 00 00 00 print as "0x0000002a (42)". Any other size is dumped
  // as hex.
  if (type == REG_DWORD && data.size() == 4) {
    DWORD value = 0;
    std::memcpy(&value, data.data(), 4);
    char text[32];
    std::snprintf(text, sizeof(text), "0x%08x (%u)", value, value);
    return text;
  }
  // Strings are separated by zero bytes, and the walk ends at an empty string or at the end of the
  // data, so "a\0b\0\0" prints as "a | b".
  if (type == REG_MULTI_SZ) {
    std::string text;
    for (size_t at = 0; at < data.size() && data[at];) {
      size_t end = at;
      while (end < data.size() && data[end]) ++end;
      if (!text.empty()) text += " | ";
      text += text_of(data.data() + at, end - at);
      at = end + 1;
    }
    return text;
  }
  // Binary, none, and any type or size not handled above print as hex bytes separated by spaces,
  // such as "01 02 ff".
  std::string text;
  for (BYTE byte : data) {
    char hex[4];
    std::snprintf(hex, sizeof(hex), text.empty() ? "%02x" : " %02x", byte);
    text += hex;
  }
  return text;
}

void PrintValues(HKEY key, const std::string& indent) {
  DWORD values = 0, max_name = 0, max_size = 0;
  // The key's value count, longest name and largest data size are used to size the buffers once;
  // if this query fails, nothing is printed.
  if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &max_name, &max_size,
                      nullptr, nullptr) != ERROR_SUCCESS) {
    return;
  }
  // The name length from RegQueryInfoKey does not count the terminating zero, hence one extra
  // char.
  std::vector<char> name(max_name + 1);
  for (DWORD index = 0; index < values; ++index) {
    // RegEnumValue overwrites both lengths with what it wrote, so they are reset to the buffer
    // sizes for every value.
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD type = 0, size = max_size;
    std::vector<BYTE> data(max_size);
    if (RegEnumValue(key, index, name.data(), &name_length, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
      // A value that cannot be read is skipped, and the rest are still listed.
      continue;
    }
    // Trims the buffer to the value's real size so that DataText sees only its bytes.
    data.resize(size);
    std::printf("%s%-20s %-13s %s\n", indent.c_str(), name_length ? name.data() : "(default)", TypeText(type).c_str(),
                DataText(type, data).c_str());
  }
}

// Walks the subtree depth first. Values are indented two spaces past the key, each subkey's name
// line (ending in a backslash) sits at that same depth, and its contents go two spaces further, so
// the recursion is as deep as the key path.
void PrintTree(HKEY key, const std::string& indent) {
  PrintValues(key, indent + "  ");
  for (DWORD index = 0;; ++index) {
    char name[kRegMaxKeyNameLength + 1];
    DWORD length = sizeof(name);
    // Enumeration ends at the first failure, which includes running out of subkeys.
    if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::printf("%s  %s\\\n", indent.c_str(), name);
    HKEY child = nullptr;
    // A subkey that cannot be opened for reading is listed by name only.
    if (RegOpenKeyEx(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
      PrintTree(child, indent + "  ");
      RegCloseKey(child);
    }
  }
}

// args[0] is the verb, args[1] the key and args[2] an optional value name, which tree does not
// accept. Returns 2 for a wrong count or an unknown root, so Run adds the usage hint, and 1 for a
// registry failure.
int Query(const std::vector<const char*>& args, bool tree) {
  if (args.size() < 2 || args.size() > (tree ? 2u : 3u)) return 2;
  HKEY root = nullptr;
  std::string path, root_name;
  if (!ParseKey(args[1], &root, &path, &root_name)) return 2;
  HKEY key = nullptr;
  LONG result = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key);
  if (result != ERROR_SUCCESS) return Fail(args[1], result);
  if (args.size() == 3) {
    DWORD type = 0, size = 0;
    const char* name = ValueName(args[2]);
    // The first call only learns the data size; the second reads into a buffer of that size.
    result = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (result == ERROR_SUCCESS) result = RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    // The key is closed before any failure is reported, so both paths release it.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return Fail(args[2], result);
    data.resize(size);
    std::printf("%s %s\n", TypeText(type).c_str(), DataText(type, data).c_str());
    return 0;
  }
  // The heading uses the long root name, so "hkcu\Software" prints as
  // "HKEY_CURRENT_USER\Software".
  std::printf("%s%s%s\n", root_name.c_str(), path.empty() ? "" : "\\", path.c_str());
  if (tree) {
    PrintTree(key, "");
  } else {
    // Without tree, shows the key's values and then only the names of its direct subkeys, not
    // their contents.
    PrintValues(key, "  ");
    for (DWORD index = 0;; ++index) {
      char name[kRegMaxKeyNameLength + 1];
      DWORD length = sizeof(name);
      if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      std::printf("  %s\\\n", name);
    }
  }
  RegCloseKey(key);
  return 0;
}

}  // namespace

// Empties bytes first. Every false return happens before anything is stored, so bytes stays empty
// when the words do not fit the type.
bool ParseValueData(DWORD type, const std::vector<const char*>& data, std::vector<BYTE>* bytes) {
  bytes->clear();
  // REG_NONE takes no data words and stores zero bytes.
  if (type == REG_NONE) return data.empty();
  if (type == REG_MULTI_SZ) {
    // Each word is stored with its zero terminator, and one more zero closes the list: {"a", "b"}
    // gives 61 00 62 00 00, and no words give a single 00.
    for (const char* text : data) bytes->insert(bytes->end(), text, text + std::strlen(text) + 1);
    bytes->push_back(0);
    return true;
  }
  // Every remaining type takes exactly one data word.
  if (data.size() != 1) return false;
  const char* text = data[0];
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    bytes->assign(text, text + std::strlen(text) + 1);
    return true;
  }
  if (type == REG_DWORD) {
    char* end = nullptr;
    // Base 0 lets strtoull read "0x10" as hex and "16" as decimal; a leading 0 makes the number
    // octal, so "010" is 8.
    unsigned long long value = std::strtoull(text, &end, 0);
    // Rejects an empty word, trailing characters, values above 32 bits, and a leading minus sign.
    if (!*text || *end || value > 0xFFFFFFFFull || text[0] == '-') return false;
    DWORD number = static_cast<DWORD>(value);
    bytes->resize(4);
    // Copied in host byte order.
    std::memcpy(bytes->data(), &number, 4);
    return true;
  }
  // binary: pairs of hexadecimal digits, spaces allowed between bytes
  std::string digits;
  // Spaces and commas are dropped, not treated as byte boundaries: "01 02,ff" gives 01 02 ff,
  // while "1 2" gives the single byte 12.
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' || *p == ',') continue;
    if (!std::strchr("0123456789abcdefABCDEF", *p)) return false;
    digits += *p;
  }
  // An odd number of digits cannot form whole bytes. An empty word gives zero bytes and succeeds.
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    bytes->push_back(static_cast<BYTE>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
  }
  return true;
}

namespace {

// Arguments are the verb, KEY, NAME, TYPE and the data words. The type and data are parsed before
// the key is opened, so a value that cannot be read changes nothing.
int Set(const std::vector<const char*>& args) {
  if (args.size() < 4) return 2;
  HKEY root = nullptr;
  std::string path, root_name;
  if (!ParseKey(args[1], &root, &path, &root_name)) return 2;
  DWORD type = 0;
  std::vector<BYTE> bytes;
  if (!ParseValueType(args[3], &type) ||
      !ParseValueData(type, std::vector<const char*>(args.begin() + 4, args.end()), &bytes)) {
    std::fprintf(stderr, "tavctl reg set: cannot read the data as %s\n", args[3]);
    return 2;
  }
  CRegistryKey key(root, path.c_str(), nullptr);
  // The key's open status is checked on its own so that the error names the key, while a failed
  // write names the value.
  if (key.GetLastError() != ERROR_SUCCESS) return Fail(args[1], key.GetLastError());
  if (!key.SetValue(ValueName(args[2]), bytes.data(), bytes.size(), type)) {
    return Fail(args[2], key.GetLastError());
  }
  return 0;
}

// With only KEY, the key is removed through CRegistryKey::DeleteKey; with NAME, only that value is
// removed.
int Delete(const std::vector<const char*>& args) {
  if (args.size() < 2 || args.size() > 3) return 2;
  HKEY root = nullptr;
  std::string path, root_name;
  if (!ParseKey(args[1], &root, &path, &root_name)) return 2;
  if (args.size() == 2) {
    // An empty path would name the root itself.
    if (path.empty()) {
      std::fprintf(stderr, "tavctl reg delete: a root cannot be deleted\n");
      return 2;
    }
    LONG result = CRegistryKey::DeleteKey(root, path.c_str());
    return result == ERROR_SUCCESS ? 0 : Fail(args[1], result);
  }
  // Open without creating: a value of a key that is not there is simply not found.
  HKEY existing = nullptr;
  LONG result = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &existing);
  if (result != ERROR_SUCCESS) return Fail(args[1], result);
  RegCloseKey(existing);
  CRegistryKey key(root, path.c_str(), nullptr);
  if (!key.DeleteValue(ValueName(args[2]))) return Fail(args[2], key.GetLastError());
  return 0;
}

// Dispatches on the verb; an empty or unknown verb leaves status at 2. Any 2, including those the
// verbs return for bad counts, unknown roots or data that cannot be read, also prints the usage
// hint.
int Run(const std::vector<const char*>& args) {
  int status = 2;
  if (!args.empty()) {
    if (std::strcmp(args[0], "query") == 0) status = Query(args, false);
    if (std::strcmp(args[0], "tree") == 0) status = Query(args, true);
    if (std::strcmp(args[0], "set") == 0) status = Set(args);
    if (std::strcmp(args[0], "delete") == 0) status = Delete(args);
  }
  if (status == kExitUsage) UsageError("reg", "see tavctl reg --help");
  return status;
}

}  // namespace

// Makes the file-local PrintTree reachable from outside this file under this name.
void PrintRegistryTree(HKEY key, const std::string& indent) { PrintTree(key, indent); }

// Registers the command during static initialisation. The fields are the name, summary, usage
// lines, examples and entry point.
TAVCTL_COMMAND("reg", "read and change the registry (KEY: HKLM|HKCU|HKCR|HKU\\path; NAME @ is the default value)",
               "query KEY [NAME]\n"
               "set KEY NAME TYPE [DATA...]   TYPE: sz, expand_sz, dword, binary (hex bytes), multi_sz (one argument "
               "per string), none\n"
               "delete KEY [NAME]\n"
               "tree KEY",
               "tavctl reg tree 'HKCU\\Software'\n"
               "tavctl reg set 'HKCU\\Control Panel\\Desktop' Wallpaper sz stripes.bmp",
               Run);

}  // namespace tavctl
