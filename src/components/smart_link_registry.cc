/*
 * Stores a smart link as the values of one registry key and reads it back. WriteSmartLinkKey
 * creates the key, clears every value it held through DeleteValues, then writes the texts, the
 * numbers, the target count and a command line and ordinal per target, stopping at the first
 * registry error. ReadSmartLinkKey opens the key for queries only and pulls each value through
 * KeyReader, which checks type and size. It builds the link in a local and moves it into the
 * caller's only when every value passed. OpenKey closes whichever key either function opened, on
 * every return path.
 */
#include "components/smart_link_registry.h"

#include <vector>

#include "tavobj/platform/smart_link.h"

namespace components {

namespace {

// An open key, closed when it goes out of scope.
class OpenKey {
 public:
  OpenKey() = default;
  // A key that never opened is still null and is not closed.
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  // Copying is refused so that two objects never close the same handle.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // Hands the handle's address to RegCreateKeyEx or RegOpenKeyEx to fill in.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

LONG SetText(HKEY key, const std::string& name, const std::string& text) {
  // The size counts the terminating zero as well, so "abc" is stored as 4 bytes.
  return RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

LONG SetNumber(HKEY key, const std::string& name, DWORD number) {
  return RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// Deletes every value of `key`.
LONG DeleteValues(HKEY key) {
  // Names are gathered first and deleted afterwards, because deleting while enumerating by index
  // would shift the later values down and skip some of them.
  std::vector<std::string> names;
  std::vector<char> name(kRegMaxValueNameLength + 1);
  for (DWORD index = 0;; ++index) {
    // RegEnumValue overwrites the length with that of the name it read, so it is reset to the
    // whole buffer on each pass.
    DWORD length = static_cast<DWORD>(name.size());
    const LONG result = RegEnumValue(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) return result;
    names.emplace_back(name.data(), length);
  }
  for (const std::string& value : names) {
    const LONG result = RegDeleteValue(key, value.c_str());
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

// Reads the values of a link's key, each checked for its type and size.
class KeyReader {
 public:
  explicit KeyReader(HKEY key) : key_(key) {}

  // A text value; `absent` is what a missing value gives, false when one is required.
  bool Text(const std::string& name, bool required, std::string* text) {
    // One byte more than the longest text allows the stored zero, and the second extra byte is
    // kept out of `size`, so the buffer always ends in a zero. A longer value does not fit and the
    // query fails, so it is refused.
    char buffer[kSmartLinkMaxText + 2] = {};
    DWORD type = REG_NONE, size = sizeof buffer - 1;
    const LONG result = RegQueryValueEx(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // A missing optional value reads as empty, but a missing required one fails below.
    if (result == ERROR_FILE_NOT_FOUND && !required) {
      text->clear();
      return true;
    }
    if (result != ERROR_SUCCESS || type != REG_SZ) return false;
    // The terminating zero is stored with the text, or not at all.
    if (size > 0 && buffer[size - 1] == '\0') --size;
    text->assign(buffer, size);
    // A zero inside the text would cut it short wherever it is used as a C string, so such a value
    // is refused.
    return text->find('\0') == std::string::npos && IsStorableText(*text);
  }

  bool Number(const std::string& name, bool required, DWORD absent, DWORD* number) {
    DWORD type = REG_NONE, size = sizeof *number;
    const LONG result = RegQueryValueEx(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(number), &size);
    if (result == ERROR_FILE_NOT_FOUND && !required) {
      *number = absent;
      return true;
    }
    // A missing optional value takes `absent`; any other failure, a type other than REG_DWORD or a
    // size other than 4 bytes is refused.
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *number;
  }

 private:
  HKEY key_;
};

}  // namespace

LONG WriteSmartLinkKey(HKEY root, const std::string& link_key, const SmartLinkData& link) {
  OpenKey key;
  LONG result = RegCreateKeyEx(root, link_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                               key.out(), nullptr);
  // Each later step runs only while `result` is still ERROR_SUCCESS, so the first error is the one
  // returned and the writing stops there.
  if (result == ERROR_SUCCESS) result = DeleteValues(key.get());
  const std::pair<const char*, const std::string*> texts[] = {
      {field::kName, &link.name},           {field::kDescription, &link.description},
      {field::kHelpText, &link.help_text},  {field::kWorkingDirectory, &link.working_directory},
      {field::kArguments, &link.arguments}, {field::kIconPath, &link.icon_path},
  };
  for (const auto& [name, text] : texts) {
    if (result == ERROR_SUCCESS) result = SetText(key.get(), name, *text);
  }
  // A negative icon index is stored as its 32-bit pattern; -1 becomes 0xFFFFFFFF and reads back as
  // -1.
  const std::pair<const char*, DWORD> numbers[] = {
      {field::kIconIndex, static_cast<DWORD>(link.icon_index)}, {field::kFlags, link.flags},
      {field::kHotKey, link.hot_key}, {field::kShowCommand, link.show_command},
      {field::kTargetCount, static_cast<DWORD>(link.targets.size())},
  };
  for (const auto& [name, number] : numbers) {
    if (result == ERROR_SUCCESS) result = SetNumber(key.get(), name, number);
  }
  for (std::size_t index = 0; index < link.targets.size() && result == ERROR_SUCCESS; ++index) {
    result = SetText(key.get(), TargetField(index), link.targets[index].command_line);
    if (result == ERROR_SUCCESS) result = SetNumber(key.get(), TargetOrdinalField(index), link.targets[index].ordinal);
  }
  return result;
}

LONG ReadSmartLinkKey(HKEY root, const std::string& link_key, SmartLinkData* link) {
  OpenKey key;
  const LONG result = RegOpenKeyEx(root, link_key.c_str(), 0, KEY_QUERY_VALUE, key.out());
  if (result != ERROR_SUCCESS) return result;
  KeyReader values(key.get());
  SmartLinkData read;
  // Both start at zero and are overwritten by Number, either with the stored value or with its
  // default.
  DWORD icon_index = 0, count = 0;
  if (!values.Text(field::kName, true, &read.name) || !values.Text(field::kDescription, false, &read.description) ||
      !values.Text(field::kHelpText, false, &read.help_text) ||
      !values.Text(field::kWorkingDirectory, false, &read.working_directory) ||
      !values.Text(field::kArguments, false, &read.arguments) ||
      !values.Text(field::kIconPath, false, &read.icon_path) ||
      !values.Number(field::kIconIndex, false, 0, &icon_index) ||
      !values.Number(field::kFlags, false, 0, &read.flags) ||
      !values.Number(field::kHotKey, false, 0, &read.hot_key) ||
      !values.Number(field::kShowCommand, false, 1, &read.show_command) ||
      !values.Number(field::kTargetCount, false, 0, &count) || count > kSmartLinkMaxTargets) {
    return ERROR_BADDB;
  }
  read.icon_index = static_cast<std::int32_t>(icon_index);
  for (DWORD index = 0; index < count; ++index) {
    SmartLinkTarget target;
    DWORD ordinal = 0;
    if (!values.Text(TargetField(index), true, &target.command_line) ||
        !values.Number(TargetOrdinalField(index), true, 0, &ordinal) || ordinal > kMaxTargetOrdinal) {
      return ERROR_BADDB;
    }
    target.ordinal = static_cast<std::uint16_t>(ordinal);
    read.targets.push_back(std::move(target));
  }
  *link = std::move(read);
  return ERROR_SUCCESS;
}

}  // namespace components
