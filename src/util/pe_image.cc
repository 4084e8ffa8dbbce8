#include "util/pe_image.h"

namespace util {
namespace {

constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kOptionalMagic32 = 0x10B;
constexpr std::uint16_t kOptionalMagic64 = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kHighBit = 0x80000000u;

char16_t FoldCase(char16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 'a' + 'A') : c; }

}  // namespace

bool SameResourceName(const ResourceName& a, const ResourceName& b) {
  if (a.is_id != b.is_id) return false;
  if (a.is_id) return a.id == b.id;
  if (a.text.size() != b.text.size()) return false;
  for (std::size_t i = 0; i < a.text.size(); ++i) {
    if (FoldCase(a.text[i]) != FoldCase(b.text[i])) return false;
  }
  return true;
}

bool PeLayout::Parse(ByteSpan file) {
  sections.clear();
  resource_rva = resource_size = 0;
  std::uint16_t mz = 0;
  std::uint32_t header = 0, signature = 0;
  if (!file.ReadU16(0, &mz) || mz != 0x5A4D || !file.ReadU32(0x3C, &header)) return false;
  if (!file.ReadU32(header, &signature) || signature != kPeSignature) return false;
  const std::size_t file_header = static_cast<std::size_t>(header) + 4;
  std::uint16_t section_count = 0, optional_size = 0, magic = 0;
  if (!file.ReadU16(file_header + 2, &section_count) || !file.ReadU16(file_header + 16, &optional_size)) return false;
  const std::size_t optional = file_header + 20;
  if (!file.ReadU16(optional, &magic)) return false;

  std::size_t count_at, directories_at;
  if (magic == kOptionalMagic32) {
    count_at = 92;
    directories_at = 96;
  } else if (magic == kOptionalMagic64) {
    count_at = 108;
    directories_at = 112;
  } else {
    return false;
  }
  std::uint32_t directory_count = 0;
  const std::size_t resource_entry = directories_at + 8 * kResourceDirectoryIndex;
  if (optional_size >= count_at + 4 && file.ReadU32(optional + count_at, &directory_count) &&
      directory_count > kResourceDirectoryIndex && optional_size >= resource_entry + 8) {
    if (!file.ReadU32(optional + resource_entry, &resource_rva) ||
        !file.ReadU32(optional + resource_entry + 4, &resource_size)) {
      return false;
    }
  }

  const std::size_t table = optional + optional_size;
  if (!file.Contains(table, static_cast<std::size_t>(section_count) * 40)) return false;
  sections.reserve(section_count);
  for (std::size_t i = 0; i < section_count; ++i) {
    const std::size_t at = table + i * 40;
    Section section{};
    file.ReadU32(at + 12, &section.virtual_address);
    file.ReadU32(at + 16, &section.raw_size);
    file.ReadU32(at + 20, &section.raw_offset);
    sections.push_back(section);
  }
  return true;
}

bool PeLayout::RvaToOffset(std::uint32_t rva, std::uint32_t length, std::uint32_t* offset) const {
  for (const Section& section : sections) {
    if (rva < section.virtual_address) continue;
    const std::uint64_t inside = static_cast<std::uint64_t>(rva) - section.virtual_address;
    if (inside + length > section.raw_size) continue;
    const std::uint64_t at = section.raw_offset + inside;
    if (at > UINT32_MAX) return false;
    *offset = static_cast<std::uint32_t>(at);
    return true;
  }
  return false;
}

bool PeResources::Open(ByteSpan file) {
  file_ = file;
  directory_ = ByteSpan();
  if (!layout_.Parse(file) || layout_.resource_rva == 0) return false;
  // The directory runs from its start to the end of the stored bytes of its section; the sizes
  // that headers give are not trusted beyond that.
  std::uint32_t start = 0;
  if (!layout_.RvaToOffset(layout_.resource_rva, 16, &start)) return false;
  for (const PeLayout::Section& section : layout_.sections) {
    std::uint64_t inside = static_cast<std::uint64_t>(layout_.resource_rva) - section.virtual_address;
    if (layout_.resource_rva < section.virtual_address || inside + 16 > section.raw_size) continue;
    std::size_t length = section.raw_size - static_cast<std::size_t>(inside);
    if (start >= file.size()) return false;
    if (length > file.size() - start) length = file.size() - start;
    return file.Slice(start, length, &directory_);
  }
  return false;
}

bool PeResources::ReadDirectory(std::uint32_t offset, std::vector<Entry>* entries) const {
  entries->clear();
  std::uint16_t named = 0, numbered = 0;
  if (!directory_.ReadU16(offset + std::size_t{12}, &named) || !directory_.ReadU16(offset + std::size_t{14}, &numbered)) {
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(named) + numbered;
  const std::size_t first = offset + std::size_t{16};
  if (!directory_.Contains(first, count * 8)) return false;
  entries->reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t name = 0, target = 0;
    directory_.ReadU32(first + i * 8, &name);
    directory_.ReadU32(first + i * 8 + 4, &target);
    Entry entry;
    entry.named = (name & kHighBit) != 0;
    entry.id = static_cast<std::uint16_t>(name);
    entry.name_at = name & ~kHighBit;
    entry.is_directory = (target & kHighBit) != 0;
    entry.offset = target & ~kHighBit;
    entries->push_back(entry);
  }
  return true;
}

bool PeResources::HasName(const Entry& entry, const ResourceName& name) const {
  if (entry.named == name.is_id) return false;
  if (!entry.named) return entry.id == name.id;
  std::uint16_t length = 0;
  if (!directory_.ReadU16(entry.name_at, &length) || length != name.text.size() ||
      !directory_.Contains(entry.name_at + std::size_t{2}, std::size_t{length} * 2)) {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    std::uint16_t unit = 0;
    directory_.ReadU16(entry.name_at + 2 + i * 2, &unit);
    if (FoldCase(static_cast<char16_t>(unit)) != FoldCase(name.text[i])) return false;
  }
  return true;
}

bool PeResources::ReadNamesOf(std::uint16_t type, std::vector<Entry>* entries) const {
  std::vector<Entry> types;
  if (directory_.empty() || !ReadDirectory(0, &types)) return false;
  for (const Entry& entry : types) {
    if (!entry.named && entry.id == type) return entry.is_directory && ReadDirectory(entry.offset, entries);
  }
  return false;
}

bool PeResources::DataOf(const Entry& name_entry, ByteSpan* data) const {
  std::vector<Entry> languages;
  if (!name_entry.is_directory || !ReadDirectory(name_entry.offset, &languages)) return false;
  for (const Entry& language : languages) {
    if (language.is_directory) continue;
    std::uint32_t rva = 0, size = 0, offset = 0;
    if (!directory_.ReadU32(language.offset, &rva) || !directory_.ReadU32(language.offset + std::size_t{4}, &size)) {
      return false;
    }
    return layout_.RvaToOffset(rva, size, &offset) && file_.Slice(offset, size, data);
  }
  return false;
}

std::vector<ResourceName> PeResources::Names(std::uint16_t type) const {
  std::vector<ResourceName> names;
  std::vector<Entry> entries;
  if (!ReadNamesOf(type, &entries)) return names;
  for (const Entry& entry : entries) {
    if (!entry.is_directory) continue;
    if (!entry.named) {
      names.push_back(ResourceName::FromId(entry.id));
      continue;
    }
    std::uint16_t length = 0;
    if (!directory_.ReadU16(entry.name_at, &length)) continue;
    ResourceName name;
    name.is_id = false;
    for (std::size_t i = 0; i < length && i < kMaxListedNameLength; ++i) {
      std::uint16_t unit = 0;
      if (!directory_.ReadU16(entry.name_at + 2 + i * 2, &unit)) break;
      name.text.push_back(static_cast<char16_t>(unit));
    }
    names.push_back(std::move(name));
  }
  return names;
}

bool PeResources::Find(std::uint16_t type, const ResourceName& name, ByteSpan* data) const {
  std::vector<Entry> entries;
  if (!ReadNamesOf(type, &entries)) return false;
  for (const Entry& entry : entries) {
    if (HasName(entry, name)) return DataOf(entry, data);
  }
  return false;
}

bool PeResources::FindAt(std::uint16_t type, std::size_t index, ByteSpan* data) const {
  std::vector<Entry> entries;
  if (!ReadNamesOf(type, &entries)) return false;
  for (const Entry& entry : entries) {
    if (!entry.is_directory) continue;  // not counted, as in Names()
    if (index-- == 0) return DataOf(entry, data);
  }
  return false;
}

}  // namespace util
