// Shortcut files (.lnk) in the public shell-link binary format, read from their bytes.
//
// ParseShellLink reads the header, the target's item list, the link information (local and
// network paths), the five texts and the environment-variable block, checking every size and
// offset against the bytes given. Texts come back in the system code page.
#ifndef TAVOBJ_COMPONENTS_SHELL_LINK_FILE_H_
#define TAVOBJ_COMPONENTS_SHELL_LINK_FILE_H_

#include <cstdint>
#include <string>

#include "util/byte_span.h"

namespace components {

struct ShellLinkData {
  std::uint32_t link_flags = 0;
  std::uint32_t file_attributes = 0;
  std::uint64_t creation_time = 0;  // FILETIME values
  std::uint64_t access_time = 0;
  std::uint64_t write_time = 0;
  std::uint32_t file_size = 0;
  std::int32_t icon_index = 0;
  std::uint32_t show_command = 1;  // 1, 3 or 7; any other stored value reads as 1
  std::uint16_t hot_key = 0;

  std::string local_base_path;     // link information: the target on its volume
  std::string common_path_suffix;  // link information: the part after the local or network base
  std::string net_name;            // link information: \\server\share of a network target
  std::string device_name;         // link information: the drive letter it was reached through
  std::string id_list_path;        // the path spelled by the target's item list, when it has one
  std::string environment_target;  // the target with environment variables (%windir%\x.exe)

  std::string name;  // the description
  std::string relative_path;
  std::string working_dir;
  std::string arguments;
  std::string icon_location;

  // The target's path: the UNC form first when `unc_priority` and the link has a network path,
  // then the local path, then the environment-variable form (expanded unless `raw`), then the
  // item list's path. Empty when the link names no file-system target.
  std::string TargetPath(bool unc_priority, bool raw) const;
};

// Fills `link` from a shortcut file's bytes. False when the bytes are not a shortcut (header size
// 0x4C and the shell-link class id) or a structure that the flags announce does not fit.
bool ParseShellLink(util::ByteSpan bytes, ShellLinkData* link);

// Replaces each %NAME% whose variable is set in the environment by its value.
std::string ExpandEnvironmentStrings(const std::string& text);

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_SHELL_LINK_FILE_H_
