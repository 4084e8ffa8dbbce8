// Archive round trips for the model tests: an object written into a memory archive and read back.
#ifndef TAVOBJ_TESTS_SUPPORT_ARCHIVE_COPY_H_
#define TAVOBJ_TESTS_SUPPORT_ARCHIVE_COPY_H_

#include <memory>
#include <vector>

#include "tavobj/platform/archive.h"
#include "tavobj/platform/file.h"

namespace test {

// The bytes of an archive that holds `object` (with its class tag).
std::vector<BYTE> ArchiveBytes(const CObject& object);

// `object` written into an archive and loaded again as a new object of class T (the archive
// checks the class). CArchiveException passes through.
template <typename T>
std::unique_ptr<T> ArchiveCopy(const T& object) {
  CMemFile file(ArchiveBytes(object));
  CArchive archive(&file, CArchive::load);
  CObject* loaded = archive.ReadObject(object.GetRuntimeClass());
  return std::unique_ptr<T>(static_cast<T*>(loaded));
}

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_ARCHIVE_COPY_H_
