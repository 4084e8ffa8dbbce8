// PathMap: how paths of the desktop grammar reach host files, and the drive and network services
// that depend on it.
//
// The tables come from <root>/platform.ini (platform/settings.h):
//   [Drives]       C=/srv/tav/c          drive letter -> host folder (a local, fixed drive);
//                                        without this section, C is the host's root folder
//   [Shares]       \\SERVER\APPS=/srv/apps   UNC share -> host folder
//   [Connections]  X=\\SERVER\APPS       drive letter connected to a share (a remote drive)
//   [System]       BootDrive=C           TempDir=/var/tmp/tav (default: <root>/tmp)
// Drive letters, server and share names and path components compare without regard to case: a
// component that does not exist as written is matched case-insensitively within its folder.
// A native absolute path (/usr/bin/env) is taken as it is.
//
// The tables are read again whenever the file or the root changes.
#ifndef TAVOBJ_PLATFORM_PATH_MAP_H_
#define TAVOBJ_PLATFORM_PATH_MAP_H_

#include <string>

#include "tavobj/platform/types.h"

namespace platform {

// Drive types as the platform's drive-type query reports them.
enum DriveType : UINT {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdrom = 5,
  kDriveRamdisk = 6,
};

// The host path for `path`; false when it names a drive or share that is not configured, or is a
// relative path (relative paths are taken against the process's folder and returned as they are).
bool ToHostPath(const char* path, std::string* host_path);

// The desktop-grammar form of a native absolute path through the drive whose folder holds it
// most closely (/usr/bin/x -> C:\usr\bin\x with drive C at /); the path unchanged when no drive
// holds it or it is not a native absolute path.
std::string FromHostPath(const std::string& host_path);

// The type of the drive whose root is given ("D:\" or "D:"). Configured drives are fixed,
// connected drives remote; anything else has no root directory.
UINT GetDriveType(const char* root);

// Drive-letter path to UNC for a drive connected to a share (X:\dir -> \\SERVER\APPS\dir).
// 0 on success with the result in `out` (at most `size` - 1 characters), non-zero otherwise.
WORD DriveToUNC(const char* path, char* out, unsigned size);
// UNC path to a drive-letter path through a connected drive, the inverse of DriveToUNC.
WORD UNCToDrive(const char* path, char* out, unsigned size);

// Connects drive `letter` to `unc_share` (\\server\share) for this root; the share must be in the
// share table. 0 on success, a platform error code otherwise.
DWORD ConnectDrive(char letter, const char* unc_share);
// True when \\server\share is a configured share.
bool ShareExists(const char* unc_share);

// The boot drive letter (default 'C').
char BootDriveLetter();
// The host folder for temporary files, created when missing.
std::string TempFolder();

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_PATH_MAP_H_
