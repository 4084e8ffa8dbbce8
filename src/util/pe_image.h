// The resources of a 32-bit or 64-bit executable image (the PE format), read from its file.
//
// PeResources finds the resource directory through the image's headers and section table and
// walks its three levels (type, name, language), reading each directory table, name and data
// entry when a lookup needs it, and then the one resource asked for. It reads no code and loads
// nothing: every offset and length is checked against the file and the directory's section, and a
// file that is damaged anywhere on the way to a resource simply does not have that resource.
#ifndef TAVOBJ_UTIL_PE_IMAGE_H_
#define TAVOBJ_UTIL_PE_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "util/byte_source.h"
#include "util/byte_span.h"

namespace util {

// Resource types of the desktop platform used here.
constexpr std::uint16_t kResourceIcon = 3;
constexpr std::uint16_t kResourceGroupIcon = 14;
constexpr std::uint16_t kResourceVersion = 16;

// A resource's name: a number, or a text (wide characters as stored).
struct ResourceName {
  bool is_id = true;
  std::uint16_t id = 0;
  std::u16string text;

  static ResourceName FromId(std::uint16_t id) { return ResourceName{true, id, {}}; }
};

// Names are the same number, or the same text without regard to ASCII case.
bool SameResourceName(const ResourceName& a, const ResourceName& b);

// The languages a lookup prefers, in order, for a resource that exists in several; the resource's
// first language when it has none of them. kLanguageNeutral matches every language-neutral entry
// (primary language 0: 0x0000, 0x0400, 0x0800, ...).
using LanguagePreference = std::vector<std::uint16_t>;
constexpr std::uint16_t kLanguageNeutral = 0x0000;

// The file offset and size of each section of an image, and where its resource directory is.
struct PeLayout {
  struct Section {
    std::uint32_t virtual_address;
    std::uint32_t raw_size;
    std::uint32_t raw_offset;
  };
  std::vector<Section> sections;
  std::uint32_t resource_rva = 0;
  std::uint32_t resource_size = 0;

  // Reads the headers of the image in `file`. False when it is not a PE image or the headers do not
  // fit in the file.
  bool Parse(const ByteSource& file);
  // The file offset of the `length` bytes at relative virtual address `rva`, when all of them are
  // in the stored bytes of one section.
  bool RvaToOffset(std::uint32_t rva, std::uint32_t length, std::uint32_t* offset) const;
};

// Names longer than this are cut when they are listed; lookups compare them whole.
constexpr std::size_t kMaxListedNameLength = 64;

class PeResources {
 public:
  // Finds the resource directory of the image in `file`, which must stay alive (and open) while
  // this object is used. False when `file` is not a PE image or has no readable resource
  // directory; the object then holds no resources.
  bool Open(const ByteSource& file);
  bool Open(const ByteSource&& file) = delete;  // the source must outlive this object

  // The names of the resources of `type`, in the order of the directory (named resources first,
  // then numbered ones), which is the order in which an index counts them. Texts are cut at
  // kMaxListedNameLength characters.
  std::vector<ResourceName> Names(std::uint16_t type) const;

  // The bytes of resource `type` / `name` in the first of the `languages` it has, else in its first
  // language, in *data. False when there is no such resource or its bytes do not lie inside the
  // file.
  bool Find(std::uint16_t type, const ResourceName& name, std::vector<std::uint8_t>* data,
            const LanguagePreference& languages = {}) const;
  // The same for the index-th resource of `type` in the order of Names().
  bool FindAt(std::uint16_t type, std::size_t index, std::vector<std::uint8_t>* data,
              const LanguagePreference& languages = {}) const;

 private:
  struct Entry {
    bool named;
    std::uint16_t id;        // a numbered entry's number
    std::uint32_t name_at;   // a named entry's counted text, from the start of the directory
    bool is_directory;
    std::uint32_t offset;    // from the start of the resource directory
  };
  // The `length` bytes at `offset` from the start of the resource directory, which must lie
  // inside the directory's section.
  bool ReadDirectoryBytes(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>* bytes,
                          ByteSpan* view) const;
  // The entries of the directory at `offset` (from the start of the resource directory).
  bool ReadDirectory(std::uint32_t offset, std::vector<Entry>* entries) const;
  // The text of a named entry, up to `max_length` characters; false when it cannot be read.
  bool ReadName(const Entry& entry, std::size_t max_length, std::u16string* text, std::uint16_t* length) const;
  bool HasName(const Entry& entry, const ResourceName& name) const;
  // The entries of the name level for `type`.
  bool ReadNamesOf(std::uint16_t type, std::vector<Entry>* entries) const;
  // The data of a name-level entry in the language that `languages` chooses.
  bool DataOf(const Entry& name_entry, const LanguagePreference& languages, std::vector<std::uint8_t>* data) const;

  const ByteSource* file_ = nullptr;
  std::uint64_t directory_at_ = 0;      // file offset of the resource directory
  std::uint64_t directory_length_ = 0;  // from there to the end of its section's stored bytes
  PeLayout layout_;
};

}  // namespace util

#endif  // TAVOBJ_UTIL_PE_IMAGE_H_
