/*
 * Turns a whole configuration tree into the binary archive and back, in memory or through a file.
 * StoreConfiguration and LoadConfiguration work on an open CFile and turn archive and file
 * exceptions into a FALSE or null result and a reason. SaveConfigurationFile stores into memory
 * first and then writes a side file that is renamed over the target. LoadConfigurationFile reads
 * the file whole into memory, bounded by kMaxArchiveBytes, and then loads from there. After a
 * load, trailing bytes and groups nested too deep are refused.
 */
#include "delivery/config_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "tavobj/platform/archive.h"

namespace delivery {
namespace {

void SetError(CString* error, const CString& reason) {
  // Every caller may pass a null `error` when it does not need the reason.
  if (error) *error = reason;
}

CString ArchiveFailure(const CArchiveException& failure) {
  switch (failure.m_cause) {
    case CArchiveException::endOfFile:
      return "the archive ends before the configuration does";
    case CArchiveException::badClass:
      return "the archive holds an object of an unknown class or one out of place";
    case CArchiveException::badSchema:
      return "the archive holds a class of another version";
    case CArchiveException::badIndex:
      return "the archive holds a bad class reference";
    default:
      return "the archive is malformed (objects nested too deeply, or a bad string)";
  }
}

CString FileFailure(const CFileException& failure) {
  CString reason = "file error";
  if (!failure.m_strFileName.IsEmpty()) reason += CString(" on ") + failure.m_strFileName;
  // The OS error number becomes its C-library text, as in "file error on a.cfg: No such file or
  // directory".
  if (failure.m_lOsError) reason += CString(": ") + std::strerror(failure.m_lOsError);
  return reason;
}

// The number of group levels below `node` (0 for a node without children).
int TreeDepth(CBrowsableObj* node, int limit) {
  int deepest = 0;
  CObList* nodes = node->GetNodes();
  // The walk stops once a level deeper than `limit` is found, and a negative `limit` returns 0 at
  // once, so recursion is bounded by the limit and not by the tree. With limit 0, a group holding
  // a group gives 1 + 0 = 1, which the caller refuses.
  for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position && deepest <= limit;) {
    auto* child = static_cast<CBrowsableObj*>(nodes->GetNext(position));
    // Only children that have a node list count as a level.
    if (child->GetNodes()) deepest = std::max(deepest, 1 + TreeDepth(child, limit - 1));
  }
  return deepest;
}

}  // namespace

BOOL StoreConfiguration(CConfigurationObj& config, CFile& file, CString* error) {
  try {
    CArchive archive(&file, CArchive::store);
    archive.WriteObject(&config);
    // Flush pushes the archive's buffered bytes into the file inside the try block, so a failed
    // write is caught here and reported as FALSE.
    archive.Flush();
    return TRUE;
  } catch (const CArchiveException& failure) {
    SetError(error, ArchiveFailure(failure));
  } catch (const CFileException& failure) {
    SetError(error, FileFailure(failure));
  }
  return FALSE;
}

std::unique_ptr<CConfigurationObj> LoadConfiguration(CFile& file, CString* error) {
  std::unique_ptr<CConfigurationObj> config;
  bool trailing_bytes = false;
  try {
    CArchive archive(&file, CArchive::load);
    config.reset(static_cast<CConfigurationObj*>(archive.ReadObject(RUNTIME_CLASS(CConfigurationObj))));
    // The leftover count is taken while the archive is still open, since it describes what the
    // archive has read and not yet used.
    trailing_bytes = archive.GetBytesLeft() != 0;
  } catch (const CArchiveException& failure) {
    SetError(error, ArchiveFailure(failure));
    return nullptr;
  } catch (const CFileException& failure) {
    SetError(error, FileFailure(failure));
    return nullptr;
  }
  if (!config) {
    SetError(error, "the archive holds no configuration");
  } else if (trailing_bytes) {
    SetError(error, "the archive has bytes after the configuration");
    config.reset();
  } else if (TreeDepth(config.get(), CGroupObj::kMaxTreeDepth) > CGroupObj::kMaxTreeDepth) {
    SetError(error, "the configuration's groups nest deeper than a store keeps them");
    config.reset();
  }
  return config;
}

BOOL SaveConfigurationFile(CConfigurationObj& config, const char* path, CString* error) {
  CMemFile memory;
  // Storing into memory first means that an archive failure leaves no file on disk at all.
  if (!StoreConfiguration(config, memory, error)) return FALSE;
  const CString partial = CString(path) + ".partial";
  try {
    CFile file(partial.c_str(), CFile::modeCreate | CFile::modeWrite);
    const std::vector<BYTE>& bytes = memory.GetData();
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Flush();
    file.Close();
    CFile::Rename(partial.c_str(), path);
    return TRUE;
  } catch (const CFileException& failure) {
    SetError(error, FileFailure(failure));
  }
  try {
    CFile::Remove(partial.c_str());
  } catch (const CFileException&) {
    // Never made, or already gone.
  }
  return FALSE;
}

std::unique_ptr<CConfigurationObj> LoadConfigurationFile(const char* path, CString* error) {
  std::vector<BYTE> bytes;
  try {
    CFile file(path, CFile::modeRead);
    const ULONG length = file.GetLength();
    // The length is checked before the buffer is sized, so a huge file never causes a huge
    // allocation.
    if (length > kMaxArchiveBytes) {
      SetError(error, "the archive is larger than any configuration archive");
      return nullptr;
    }
    bytes.resize(length);
    if (file.Read(bytes.data(), length) != length) {
      SetError(error, "the archive file changed while it was read");
      return nullptr;
    }
  } catch (const CFileException& failure) {
    SetError(error, FileFailure(failure));
    return nullptr;
  }
  CMemFile memory(std::move(bytes));
  return LoadConfiguration(memory, error);
}

}  // namespace delivery
