#include "platform/ini_file.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/file_system.h"

namespace platform {

namespace {

bool SameName(const std::string& a, const std::string& b) { return CompareNoCase(a.c_str(), b.c_str()) == 0; }

std::string Trimmed(const std::string& text) {
  size_t first = 0, end = text.size();
  while (first < end && IsSpace(text[first])) ++first;
  while (end > first && IsSpace(text[end - 1])) --end;
  return text.substr(first, end - first);
}

}  // namespace

void IniFile::Parse(const std::string& text) {
  sections_.clear();
  sections_.push_back(Section{});
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;

    std::string trimmed = Trimmed(line);
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      sections_.push_back(Section{Trimmed(trimmed.substr(1, trimmed.size() - 2)), {}});
      continue;
    }
    size_t equals = line.find('=');
    if (!trimmed.empty() && trimmed[0] != ';' && equals != std::string::npos && !Trimmed(line.substr(0, equals)).empty()) {
      sections_.back().lines.push_back(Line{Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1))});
    } else {
      sections_.back().lines.push_back(Line{"", line});
    }
  }
}

std::string IniFile::Serialize() const {
  std::string text;
  for (const Section& section : sections_) {
    if (!section.name.empty()) text += "[" + section.name + "]\n";
    for (const Line& line : section.lines) text += line.key.empty() ? line.value + "\n" : line.key + "=" + line.value + "\n";
  }
  return text;
}

bool IniFile::Load(const std::string& host_path) {
  sections_.clear();
  FileSystem* file_system = FileSystem::Default();
  if (!file_system->Exists(host_path)) return true;
  std::string text;
  if (!file_system->ReadFile(host_path, &text)) return false;
  Parse(text);
  return true;
}

bool IniFile::Save(const std::string& host_path) const {
  return FileSystem::Default()->WriteFileAtomically(host_path, Serialize());
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
  for (Section& section : sections_) {
    if (!section.name.empty() && SameName(section.name, name)) return &section;
  }
  return nullptr;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
  return const_cast<IniFile*>(this)->FindSection(name);
}

const std::string* IniFile::Get(const std::string& section, const std::string& key) const {
  const Section* found = FindSection(section);
  if (!found) return nullptr;
  for (const Line& line : found->lines) {
    if (!line.key.empty() && SameName(line.key, key)) return &line.value;
  }
  return nullptr;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  Section* found = FindSection(section);
  if (!found) {
    sections_.push_back(Section{section, {}});
    found = &sections_.back();
  }
  for (Line& line : found->lines) {
    if (!line.key.empty() && SameName(line.key, key)) {
      line.value = value;
      return;
    }
  }
  found->lines.push_back(Line{key, value});
}

void IniFile::Remove(const std::string& section, const std::string& key) {
  for (size_t i = 0; i < sections_.size(); ++i) {
    Section& current = sections_[i];
    if (current.name.empty() || !SameName(current.name, section)) continue;
    if (key.empty()) {
      sections_.erase(sections_.begin() + static_cast<long>(i));
      return;
    }
    for (size_t j = 0; j < current.lines.size(); ++j) {
      if (!current.lines[j].key.empty() && SameName(current.lines[j].key, key)) {
        current.lines.erase(current.lines.begin() + static_cast<long>(j));
        return;
      }
    }
    return;
  }
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* found = FindSection(section)) {
    for (const Line& line : found->lines) {
      if (!line.key.empty()) keys.push_back(line.key);
    }
  }
  return keys;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const Section& section : sections_) {
    if (!section.name.empty()) names.push_back(section.name);
  }
  return names;
}

unsigned GetPrivateProfileString(const char* section, const char* key, const char* default_value, char* buffer,
                                 unsigned size, const std::string& host_path) {
  if (!buffer || size == 0) return 0;
  IniFile file;
  std::string value = default_value ? default_value : "";
  if (section && key && file.Load(host_path)) {
    if (const std::string* found = file.Get(section, key)) value = *found;
  }
  size_t copied = std::min<size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), copied);
  buffer[copied] = '\0';
  return static_cast<unsigned>(copied);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& host_path) {
  if (!section) return false;
  IniFile file;
  if (!file.Load(host_path)) return false;
  if (!key) {
    file.Remove(section, "");
  } else if (!value) {
    file.Remove(section, key);
  } else {
    file.Set(section, key, value);
  }
  return file.Save(host_path);
}

}  // namespace platform
