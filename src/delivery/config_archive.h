// Whole configurations in the binary archive: the form in which a configuration travels between
// stores and machines outside the record store.
//
// An archive file holds one configuration: its class-tagged object with the whole tree below it
// (CConfigurationObj::Serialize and the Serialize of every class in it), and nothing after it.
// The loader takes outside bytes: every length is checked before it is used (the archive refuses
// strings and values longer than what is left, objects nested deeper than it allows, unknown
// classes and classes out of place), the tree may be no deeper than the store keeps
// (CGroupObj::kMaxTreeDepth), and bytes after the configuration are refused. On any failure the
// caller gets null and a reason; no part of the tree is handed out.
//
// Loaded configurations are detached: they keep the archived Ids and have touched no store.
#ifndef TAVOBJ_DELIVERY_CONFIG_ARCHIVE_H_
#define TAVOBJ_DELIVERY_CONFIG_ARCHIVE_H_

#include <memory>

#include "tavobj/configuration_obj.h"
#include "tavobj/platform/cstring.h"
#include "tavobj/platform/file.h"

namespace delivery {

// An archive file larger than this is refused before it is read.
constexpr ULONG kMaxArchiveBytes = 256u << 20;

// Writes `config` with its tree at the file's position. FALSE, with the reason in *error (may be
// null), when the archive or the file failed; the file may then hold part of the archive.
BOOL StoreConfiguration(CConfigurationObj& config, CFile& file, CString* error);
// Reads a configuration from the file's position to its end. Null, with the reason in *error (may
// be null), when the bytes are not exactly one configuration archive.
std::unique_ptr<CConfigurationObj> LoadConfiguration(CFile& file, CString* error);

// The same for a file named by `path` (the platform's path grammar or a host path). Saving writes
// the whole archive to a file beside it and renames that over `path`, so that a failure leaves
// what `path` held before. Loading refuses what is not a regular file or is larger than
// kMaxArchiveBytes, and reads the file whole before loading from memory.
BOOL SaveConfigurationFile(CConfigurationObj& config, const char* path, CString* error);
std::unique_ptr<CConfigurationObj> LoadConfigurationFile(const char* path, CString* error);

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_CONFIG_ARCHIVE_H_
