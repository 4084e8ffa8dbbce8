#include "util/ne_image.h"

namespace util {
namespace {

constexpr std::uint16_t kNeSignature = 0x454E;  // "NE"
constexpr std::size_t kResourceTableAt = 0x24;  // in the new header: offset of the resource table
constexpr std::size_t kResidentNamesAt = 0x26;  // ... and of the table after it, its end
constexpr std::uint16_t kIdBit = 0x8000;
constexpr std::uint16_t kMaxShift = 24;

// The offset of the new header of an image whose old header leads to an NE header.
bool FindNeHeader(const ByteSource& file, std::uint32_t* header) {
  std::vector<std::uint8_t> bytes;
  ByteSpan old_header, signature_bytes;
  std::uint16_t mz = 0, signature = 0;
  return file.Read(0, 64, &bytes, &old_header) && old_header.ReadU16(0, &mz) && mz == 0x5A4D &&
         old_header.ReadU32(0x3C, header) && file.Read(*header, 2, &bytes, &signature_bytes) &&
         signature_bytes.ReadU16(0, &signature) && signature == kNeSignature;
}

}  // namespace

bool NeResources::IsImage(const ByteSource& file) {
  std::uint32_t header = 0;
  return FindNeHeader(file, &header);
}

bool NeResources::Open(const ByteSource& file) {
  file_ = &file;
  entries_.clear();
  std::uint16_t table_offset = 0, table_end = 0, shift = 0;
  std::uint32_t header = 0;
  std::vector<std::uint8_t> bytes, table_bytes;
  ByteSpan offsets, table;
  if (!FindNeHeader(file, &header) || !file.Read(std::uint64_t{header} + kResourceTableAt, 4, &bytes, &offsets)) {
    return false;
  }
  offsets.ReadU16(0, &table_offset);
  offsets.ReadU16(2, &table_end);
  if (table_offset == table_end) return false;  // no resource table
  if (table_end < table_offset ||
      !file.Read(std::uint64_t{header} + table_offset, table_end - table_offset, &table_bytes, &table) ||
      !table.ReadU16(0, &shift) || shift > kMaxShift) {
    return false;
  }
  // Type entries follow each other up to a type id of 0; the table's end bounds the walk.
  std::size_t at = 2;
  std::uint16_t type_id = 0, count = 0;
  while (table.ReadU16(at, &type_id) && type_id != 0 && table.ReadU16(at + 2, &count)) {
    const std::size_t first = at + 8;
    if (!table.Contains(first, std::size_t{count} * 12)) break;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t entry_at = first + i * 12;
      std::uint16_t offset = 0, length = 0, id = 0;
      table.ReadU16(entry_at, &offset);
      table.ReadU16(entry_at + 2, &length);
      table.ReadU16(entry_at + 6, &id);
      Entry entry;
      entry.type = (type_id & kIdBit) ? static_cast<std::uint16_t>(type_id & ~kIdBit) : 0;
      if (id & kIdBit) {
        entry.name = ResourceName::FromId(static_cast<std::uint16_t>(id & ~kIdBit));
      } else {
        std::uint8_t name_length = 0;
        ByteSpan name;
        if (!table.ReadU8(id, &name_length) || !table.Slice(std::size_t{id} + 1, name_length, &name)) continue;
        entry.name.is_id = false;
        entry.name.text.assign(name.data(), name.data() + name.size());
      }
      entry.offset = std::uint64_t{offset} << shift;
      entry.length = std::uint64_t{length} << shift;
      entries_.push_back(std::move(entry));
    }
    at = first + std::size_t{count} * 12;
  }
  return true;
}

std::vector<ResourceName> NeResources::Names(std::uint16_t type) const {
  std::vector<ResourceName> names;
  for (const Entry& entry : entries_) {
    if (entry.type == type) names.push_back(entry.name);
  }
  return names;
}

bool NeResources::DataOf(const Entry& entry, std::vector<std::uint8_t>* data) const {
  if (entry.offset >= file_->size()) return false;
  // Lengths are rounded up to the alignment; the last resource may end before that.
  std::uint64_t length = entry.length;
  if (length > file_->size() - entry.offset) length = file_->size() - entry.offset;
  return length <= ByteSource::kMaxRead && file_->Read(entry.offset, static_cast<std::size_t>(length), data);
}

bool NeResources::Find(std::uint16_t type, const ResourceName& name, std::vector<std::uint8_t>* data) const {
  for (const Entry& entry : entries_) {
    if (entry.type == type && SameResourceName(entry.name, name)) return DataOf(entry, data);
  }
  return false;
}

bool NeResources::FindAt(std::uint16_t type, std::size_t index, std::vector<std::uint8_t>* data) const {
  for (const Entry& entry : entries_) {
    if (entry.type == type && index-- == 0) return DataOf(entry, data);
  }
  return false;
}

}  // namespace util
