/*
 * Serializes an object with its class tag into a memory file and returns those bytes.
 */
#include "support/archive_copy.h"

namespace test {

std::vector<BYTE> ArchiveBytes(const CObject& object) {
  CMemFile file;
  CArchive archive(&file, CArchive::store);
  archive.WriteObject(&object);
  archive.Close();
  return file.GetData();
}

}  // namespace test
