/*
 * Reads resources out of a PE image held in a ByteSource without loading it. PeLayout::Parse
 * follows the old header's pointer to the PE headers, takes the resource directory's RVA from the
 * optional header and keeps each section's address and stored extent. PeResources::Open then fixes
 * the directory's file offset and how far it may be read. Lookups go type level, name level,
 * language level, each step reading only the tables it needs through ReadDirectoryBytes, and
 * finally map the data entry's RVA back to a file offset. Open must succeed first, or Names, Find
 * and FindAt return nothing.
 */
#include "util/pe_image.h"

#include <algorithm>

namespace util {
namespace {

constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kOptionalMagic32 = 0x10B;
constexpr std::uint16_t kOptionalMagic64 = 0x20B;
// Index of the resource table among the optional header's data directories, each of which is 8
// bytes (RVA, then size).
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kHighBit = 0x80000000u;
// Only the old header's first 64 bytes are read; they hold its signature word at 0 and the offset
// of the PE headers at 0x3C.
constexpr std::size_t kOldHeaderSize = 64;

// Folds only ASCII lowercase letters; other characters must match exactly.
char16_t FoldCase(char16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 'a' + 'A') : c; }

}  // namespace

// Numbered and text names never match each other; texts must have equal length and equal units
// after FoldCase, so u"icon" and u"ICON" match.
bool SameResourceName(const ResourceName& a, const ResourceName& b) {
  if (a.is_id != b.is_id) return false;
  if (a.is_id) return a.id == b.id;
  if (a.text.size() != b.text.size()) return false;
  for (std::size_t i = 0; i < a.text.size(); ++i) {
    if (FoldCase(a.text[i]) != FoldCase(b.text[i])) return false;
  }
  return true;
}

// Sections are pushed only after the section table is read, so any failed parse leaves no
// sections.
bool PeLayout::Parse(const ByteSource& file) {
  sections.clear();
  resource_rva = resource_size = 0;
  std::vector<std::uint8_t> bytes;
  ByteSpan old_header, headers;
  std::uint16_t mz = 0;
  std::uint32_t header = 0, signature = 0;
  if (!file.Read(0, kOldHeaderSize, &bytes, &old_header) || !old_header.ReadU16(0, &mz) || mz != 0x5A4D ||
      !old_header.ReadU32(0x3C, &header)) {
    return false;
  }
  // The signature and the file header, then the optional header (at least its magic word).
  std::uint16_t section_count = 0, optional_size = 0, magic = 0;
  // The 24 bytes are the 4-byte signature and the 20-byte file header; the section count sits at
  // file-header offset 2 and the optional header size at offset 16, hence 6 and 20 here.
  if (!file.Read(header, 24, &bytes, &headers) || !headers.ReadU32(0, &signature) || signature != kPeSignature) {
    return false;
  }
  // Both offsets lie within the 24 bytes already read.
  headers.ReadU16(6, &section_count);
  headers.ReadU16(20, &optional_size);
  std::vector<std::uint8_t> optional_bytes;
  ByteSpan optional;
  const std::uint64_t optional_at = std::uint64_t{header} + 24;
  // At least 2 bytes are read so the magic word is available even when the declared optional size
  // is smaller.
  if (!file.Read(optional_at, optional_size < 2 ? 2 : optional_size, &optional_bytes, &optional) ||
      !optional.ReadU16(0, &magic)) {
    return false;
  }

  // The 64-bit optional header is 16 bytes longer before the directory count, so the count sits at
  // 92 or 108 and the directory array at 96 or 112; any other magic is refused.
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
  // For the 32-bit layout: 96 + 8 * 2 = 112, so the resource RVA is at 112 and its size at 116.
  const std::size_t resource_entry = directories_at + 8 * kResourceDirectoryIndex;
  // The entry is used only when the header is long enough for the count and the entry and the
  // count reaches index 2; otherwise resource_rva stays 0, which Open treats as no resources.
  if (optional_size >= count_at + 4 && optional.ReadU32(count_at, &directory_count) &&
      directory_count > kResourceDirectoryIndex && optional_size >= resource_entry + 8) {
    optional.ReadU32(resource_entry, &resource_rva);
    optional.ReadU32(resource_entry + 4, &resource_size);
  }

  ByteSpan table;
  // The section table follows the optional header directly, 40 bytes per section.
  if (!file.Read(optional_at + optional_size, static_cast<std::size_t>(section_count) * 40, &bytes, &table)) {
    return false;
  }
  sections.reserve(section_count);
  for (std::size_t i = 0; i < section_count; ++i) {
    // Only the virtual address (offset 12), stored size (16) and file offset (20) of each entry
    // are kept.
    const std::size_t at = i * 40;
    Section section{};
    table.ReadU32(at + 12, &section.virtual_address);
    table.ReadU32(at + 16, &section.raw_size);
    table.ReadU32(at + 20, &section.raw_offset);
    sections.push_back(section);
  }
  return true;
}

// Takes the first section whose stored bytes cover all of [rva, rva + length). For a section at
// 0x1000 stored at 0x400 with 0x200 bytes, rva 0x1010 and length 16 give offset 0x410. The sums
// are done in 64 bits, and a result past 32 bits fails.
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

// The directory bounds are zeroed first, so after a failed Open directory_length_ is 0 and
// ReadNamesOf refuses every lookup.
bool PeResources::Open(const ByteSource& file) {
  file_ = &file;
  directory_at_ = directory_length_ = 0;
  if (!layout_.Parse(file) || layout_.resource_rva == 0) return false;
  // The directory runs from its start to the end of the stored bytes of its section; the sizes
  // that headers give are not trusted beyond that.
  std::uint32_t start = 0;
  // 16 bytes is the size of a directory header, the least the root directory needs.
  if (!layout_.RvaToOffset(layout_.resource_rva, 16, &start) || start >= file.size()) return false;
  // Repeats RvaToOffset's section choice to learn which section holds the directory, so the
  // readable length ends at that section's stored end or the file's end, whichever comes first.
  for (const PeLayout::Section& section : layout_.sections) {
    std::uint64_t inside = static_cast<std::uint64_t>(layout_.resource_rva) - section.virtual_address;
    if (layout_.resource_rva < section.virtual_address || inside + 16 > section.raw_size) continue;
    directory_at_ = start;
    directory_length_ = std::min<std::uint64_t>(section.raw_size - inside, file.size() - start);
    return true;
  }
  return false;
}

// Comparing length with directory_length_ - offset, after offset is known to be in range, keeps
// offset + length from overflowing.
bool PeResources::ReadDirectoryBytes(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>* bytes,
                                     ByteSpan* view) const {
  if (file_ == nullptr || offset > directory_length_ || length > directory_length_ - offset) return false;
  return file_->Read(directory_at_ + offset, length, bytes, view);
}

// A directory is a 16-byte header whose words at 12 and 14 count named and numbered entries,
// followed by that many 8-byte entries, named ones first.
bool PeResources::ReadDirectory(std::uint32_t offset, std::vector<Entry>* entries) const {
  entries->clear();
  std::vector<std::uint8_t> bytes;
  ByteSpan header, table;
  std::uint16_t named = 0, numbered = 0;
  if (!ReadDirectoryBytes(offset, 16, &bytes, &header) || !header.ReadU16(12, &named) ||
      !header.ReadU16(14, &numbered)) {
    return false;
  }
  // At most 131070 entries; the table read fails if they would run past the directory.
  const std::size_t count = static_cast<std::size_t>(named) + numbered;
  if (!ReadDirectoryBytes(std::uint64_t{offset} + 16, count * 8, &bytes, &table)) return false;
  entries->reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t name = 0, target = 0;
    table.ReadU32(i * 8, &name);
    table.ReadU32(i * 8 + 4, &target);
    Entry entry;
    // The high bit of the first word marks a name offset rather than a number, and that of the
    // second a subdirectory rather than a data entry; the low 31 bits are the offset in both.
    entry.named = (name & kHighBit) != 0;
    entry.id = static_cast<std::uint16_t>(name);
    entry.name_at = name & ~kHighBit;
    entry.is_directory = (target & kHighBit) != 0;
    entry.offset = target & ~kHighBit;
    entries->push_back(entry);
  }
  return true;
}

// A name is a 16-bit unit count followed by that many UTF-16 units; *length gets the stored count
// even when fewer units are copied, so max_length 0 yields just the length.
bool PeResources::ReadName(const Entry& entry, std::size_t max_length, std::u16string* text,
                           std::uint16_t* length) const {
  std::vector<std::uint8_t> bytes;
  ByteSpan counted, units;
  if (!ReadDirectoryBytes(entry.name_at, 2, &bytes, &counted) || !counted.ReadU16(0, length)) return false;
  // A name cut off by the end of the directory keeps the characters that are there.
  const std::uint64_t available = (directory_length_ - entry.name_at - 2) / 2;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>({*length, max_length, available}));
  if (!ReadDirectoryBytes(std::uint64_t{entry.name_at} + 2, wanted * 2, &bytes, &units)) return false;
  text->clear();
  for (std::size_t i = 0; i < wanted; ++i) {
    std::uint16_t unit = 0;
    units.ReadU16(i * 2, &unit);
    text->push_back(static_cast<char16_t>(unit));
  }
  return true;
}

// An entry and a name of different kinds (numbered against text, or the reverse) never match.
bool PeResources::HasName(const Entry& entry, const ResourceName& name) const {
  if (entry.named == name.is_id) return false;
  if (!entry.named) return entry.id == name.id;
  std::u16string text;
  std::uint16_t length = 0;
  // The whole name is read only when its length matches.
  if (!ReadName(entry, 0, &text, &length) || length != name.text.size() || !ReadName(entry, length, &text, &length) ||
      text.size() != length) {
    return false;
  }
  // text.size() was checked against length because a name cut off by the directory's end yields
  // fewer units; wrapping it as a text name lets SameResourceName apply its case folding.
  return SameResourceName(name, ResourceName{false, 0, text});
}

// Reads the root (type) directory at offset 0 and takes the first numbered entry for `type`; a
// matching entry that is data rather than a directory gives false.
bool PeResources::ReadNamesOf(std::uint16_t type, std::vector<Entry>* entries) const {
  std::vector<Entry> types;
  if (directory_length_ == 0 || !ReadDirectory(0, &types)) return false;
  for (const Entry& entry : types) {
    if (!entry.named && entry.id == type) return entry.is_directory && ReadDirectory(entry.offset, entries);
  }
  return false;
}

// Tries each preferred language in order against the numbered data entries; kLanguageNeutral also
// accepts any id whose low 10 bits, the primary language, are 0, such as 0x0400. With no match, or
// an empty preference list, the first data entry is taken.
bool PeResources::DataOf(const Entry& name_entry, const LanguagePreference& languages,
                         std::vector<std::uint8_t>* data) const {
  std::vector<Entry> entries;
  if (!name_entry.is_directory || !ReadDirectory(name_entry.offset, &entries)) return false;
  const Entry* chosen = nullptr;
  for (std::uint16_t wanted : languages) {
    for (const Entry& entry : entries) {
      if (entry.is_directory || entry.named) continue;
      const bool neutral = wanted == kLanguageNeutral && (entry.id & 0x3FF) == 0;
      if (entry.id == wanted || neutral) {
        chosen = &entry;
        break;
      }
    }
    if (chosen) break;
  }
  // Picks the first data entry: the next pass sees chosen set and stops.
  for (const Entry& entry : entries) {
    if (chosen) break;
    if (!entry.is_directory) chosen = &entry;
  }
  if (!chosen) return false;
  std::vector<std::uint8_t> bytes;
  ByteSpan data_entry;
  std::uint32_t rva = 0, size = 0, offset = 0;
  // A data entry gives the data's RVA and size; the RVA is relative to the image, not the
  // directory, so it is mapped through the section table rather than directory_at_.
  if (!ReadDirectoryBytes(chosen->offset, 8, &bytes, &data_entry) || !data_entry.ReadU32(0, &rva) ||
      !data_entry.ReadU32(4, &size)) {
    return false;
  }
  return layout_.RvaToOffset(rva, size, &offset) && file_->Read(offset, size, data);
}

// Only subdirectory entries are listed, which is the set FindAt counts.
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
    ResourceName name;
    name.is_id = false;
    std::uint16_t length = 0;
    if (!ReadName(entry, kMaxListedNameLength, &name.text, &length)) continue;
    names.push_back(std::move(name));
  }
  return names;
}

// The first name-level entry whose name matches decides; later entries with the same name are not
// tried.
bool PeResources::Find(std::uint16_t type, const ResourceName& name, std::vector<std::uint8_t>* data,
                       const LanguagePreference& languages) const {
  std::vector<Entry> entries;
  if (!ReadNamesOf(type, &entries)) return false;
  for (const Entry& entry : entries) {
    if (HasName(entry, name)) return DataOf(entry, languages, data);
  }
  return false;
}

// The post-decrement compares before subtracting, so index 0 selects the first subdirectory entry.
bool PeResources::FindAt(std::uint16_t type, std::size_t index, std::vector<std::uint8_t>* data,
                         const LanguagePreference& languages) const {
  std::vector<Entry> entries;
  if (!ReadNamesOf(type, &entries)) return false;
  for (const Entry& entry : entries) {
    if (!entry.is_directory) continue;  // not counted, as in Names()
    if (index-- == 0) return DataOf(entry, languages, data);
  }
  return false;
}

}  // namespace util
