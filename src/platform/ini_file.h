// IniFile: a private-profile (INI) file in memory: sections of key=value lines.
//
// Section and key names compare without regard to case, as the desktop platform's profile calls
// do; order is kept as read or as added. Lines that are neither a section header nor key=value
// (comments starting with ';' included) are kept where they were on the next save. Parsing takes
// any bytes: over-long lines are kept whole, nothing is executed or expanded.
#ifndef TAVOBJ_PLATFORM_INI_FILE_H_
#define TAVOBJ_PLATFORM_INI_FILE_H_

#include <string>
#include <vector>

namespace platform {

class IniFile {
 public:
  void Parse(const std::string& text);
  std::string Serialize() const;

  // Loads a host file; a missing file gives an empty IniFile and true. False when the file exists
  // but cannot be read.
  bool Load(const std::string& host_path);
  bool Save(const std::string& host_path) const;

  // The value, or null when the section or key is missing.
  const std::string* Get(const std::string& section, const std::string& key) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  // Removes one key; removes the whole section when key is empty.
  void Remove(const std::string& section, const std::string& key);
  // Keys of a section in file order.
  std::vector<std::string> Keys(const std::string& section) const;
  std::vector<std::string> Sections() const;

 private:
  struct Line {
    std::string key;    // empty for a line that is not key=value
    std::string value;  // or the raw text of a line that is not key=value
  };
  struct Section {
    std::string name;  // empty for lines before the first header
    std::vector<Line> lines;
  };

  Section* FindSection(const std::string& name);
  const Section* FindSection(const std::string& name) const;

  std::vector<Section> sections_;
};

// The desktop platform's profile calls over a host file. GetPrivateProfileString copies at most
// size - 1 characters and a terminator into buffer and returns the count copied.
unsigned GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                                 char* buffer, unsigned size, const std::string& host_path);
// Writes one value (null value removes the key; null key removes the section). False on failure.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& host_path);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_INI_FILE_H_
