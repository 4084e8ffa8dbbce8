// The resources of a 16-bit executable (the NE format), read from its file.
//
// The resource table follows the new header: an alignment shift, then for each resource type a
// type entry and one entry per resource, each giving the resource's place in the file in units of
// the alignment. Names are numbers (high bit set) or counted 8-bit texts. The table (at most 64 KB)
// is read when the object opens, a resource's bytes when it is asked for. Every offset and length
// is checked against the file; a damaged table yields fewer resources, never a read outside it.
#ifndef TAVOBJ_UTIL_NE_IMAGE_H_
#define TAVOBJ_UTIL_NE_IMAGE_H_

#include <cstdint>
#include <vector>

#include "util/byte_source.h"
#include "util/byte_span.h"
#include "util/pe_image.h"

namespace util {

class NeResources {
 public:
  // True when `file` has an old header that leads to an NE header.
  static bool IsImage(const ByteSource& file);

  // Reads the resource table of the 16-bit program in `file`, which must stay alive (and open)
  // while this object is used. False when it is not one or has no resource table.
  bool Open(const ByteSource& file);
  bool Open(const ByteSource&& file) = delete;  // the source must outlive this object

  // The names of the resources of `type`, in the order of the table.
  std::vector<ResourceName> Names(std::uint16_t type) const;

  // The bytes of resource `type` / `name`, cut at the end of the file, in *data. False when there
  // is no such resource, it starts outside the file or is larger than ByteSource::kMaxRead.
  bool Find(std::uint16_t type, const ResourceName& name, std::vector<std::uint8_t>* data) const;
  // The same for the index-th resource of `type` in the order of Names().
  bool FindAt(std::uint16_t type, std::size_t index, std::vector<std::uint8_t>* data) const;

 private:
  struct Entry;
  bool DataOf(const Entry& entry, std::vector<std::uint8_t>* data) const;

  struct Entry {
    std::uint16_t type;  // 0 for a type given by name (not used by this library)
    ResourceName name;
    std::uint64_t offset;
    std::uint64_t length;
  };
  const ByteSource* file_ = nullptr;
  std::vector<Entry> entries_;
};

// The resources of a 32-bit, 64-bit or 16-bit program, whichever `file` holds.
class ExeResources {
 public:
  // True when `file` is a program image of either kind, whether or not it has resources.
  static bool IsImage(const ByteSource& file) { return PeLayout().Parse(file) || NeResources::IsImage(file); }

  bool Open(const ByteSource&& file) = delete;  // the source must outlive this object
  bool Open(const ByteSource& file) {
    is_pe_ = pe_.Open(file);
    is_ne_ = !is_pe_ && ne_.Open(file);
    return is_pe_ || is_ne_;
  }
  std::vector<ResourceName> Names(std::uint16_t type) const {
    return is_pe_ ? pe_.Names(type) : is_ne_ ? ne_.Names(type) : std::vector<ResourceName>();
  }
  // 16-bit programs keep one language of each resource; `languages` chooses among a 32-bit one's.
  bool Find(std::uint16_t type, const ResourceName& name, std::vector<std::uint8_t>* data,
            const LanguagePreference& languages = {}) const {
    return is_pe_ ? pe_.Find(type, name, data, languages) : is_ne_ && ne_.Find(type, name, data);
  }
  bool FindAt(std::uint16_t type, std::size_t index, std::vector<std::uint8_t>* data,
              const LanguagePreference& languages = {}) const {
    return is_pe_ ? pe_.FindAt(type, index, data, languages) : is_ne_ && ne_.FindAt(type, index, data);
  }

 private:
  PeResources pe_;
  NeResources ne_;
  bool is_pe_ = false;
  bool is_ne_ = false;
};

}  // namespace util

#endif  // TAVOBJ_UTIL_NE_IMAGE_H_
