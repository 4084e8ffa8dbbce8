#include "components/shell_link_file.h"

#include <cstdlib>
#include <cstring>

#include "platform/code_page.h"

namespace components {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::uint8_t kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Link flags.
constexpr std::uint32_t kHasLinkTargetIdList = 0x001;
constexpr std::uint32_t kHasLinkInfo = 0x002;
constexpr std::uint32_t kHasName = 0x004;
constexpr std::uint32_t kHasRelativePath = 0x008;
constexpr std::uint32_t kHasWorkingDir = 0x010;
constexpr std::uint32_t kHasArguments = 0x020;
constexpr std::uint32_t kHasIconLocation = 0x040;
constexpr std::uint32_t kIsUnicode = 0x080;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;

// Link information flags.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLink = 0x2;

constexpr std::uint32_t kEnvironmentBlockSignature = 0xA0000001;
constexpr std::uint32_t kEnvironmentBlockSize = 0x314;

// An 8-bit text that starts at `offset` and ends at its terminator, within `bytes`.
bool AnsiAt(util::ByteSpan bytes, std::size_t offset, std::string* text) {
  if (offset >= bytes.size()) return false;
  const char* start = reinterpret_cast<const char*>(bytes.data()) + offset;
  std::size_t length = strnlen(start, bytes.size() - offset);
  if (length == bytes.size() - offset) return false;  // no terminator inside
  text->assign(start, length);
  return true;
}

// A wide text that starts at `offset` and ends at its terminator, within `bytes`.
bool WideAt(util::ByteSpan bytes, std::size_t offset, std::string* text) {
  std::u16string wide;
  for (std::size_t at = offset; bytes.Contains(at, 2); at += 2) {
    std::uint16_t unit = 0;
    bytes.ReadU16(at, &unit);
    if (unit == 0) {
      *text = platform::WideToAnsi(wide);
      return true;
    }
    wide.push_back(static_cast<char16_t>(unit));
  }
  return false;
}

std::uint64_t ReadFileTime(util::ByteSpan bytes, std::size_t offset) {
  std::uint32_t low = 0, high = 0;
  bytes.ReadU32(offset, &low);
  bytes.ReadU32(offset + 4, &high);
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// The link information structure: local and network locations of the target.
bool ParseLinkInfo(util::ByteSpan info, ShellLinkData* link) {
  std::uint32_t header_size = 0, flags = 0, local_at = 0, network_at = 0, suffix_at = 0;
  if (!info.ReadU32(4, &header_size) || !info.ReadU32(8, &flags) || !info.ReadU32(16, &local_at) ||
      !info.ReadU32(20, &network_at) || !info.ReadU32(24, &suffix_at)) {
    return false;
  }
  if (header_size < 0x1C || header_size > info.size()) return false;
  std::uint32_t local_wide_at = 0, suffix_wide_at = 0;
  if (header_size >= 0x24) {
    info.ReadU32(0x1C, &local_wide_at);
    info.ReadU32(0x20, &suffix_wide_at);
  }
  if (flags & kVolumeIdAndLocalBasePath) {
    bool ok = local_wide_at ? WideAt(info, local_wide_at, &link->local_base_path)
                            : AnsiAt(info, local_at, &link->local_base_path);
    if (!ok) return false;
  }
  if (flags & (kVolumeIdAndLocalBasePath | kCommonNetworkRelativeLink)) {
    bool ok = suffix_wide_at ? WideAt(info, suffix_wide_at, &link->common_path_suffix)
                             : AnsiAt(info, suffix_at, &link->common_path_suffix);
    if (!ok) return false;
  }
  if (flags & kCommonNetworkRelativeLink) {
    std::uint32_t size = 0, network_flags = 0, net_name_at = 0, device_at = 0;
    util::ByteSpan network;
    if (!info.ReadU32(network_at, &size) || size < 0x14 || !info.Slice(network_at, size, &network)) return false;
    network.ReadU32(4, &network_flags);
    network.ReadU32(8, &net_name_at);
    network.ReadU32(12, &device_at);
    std::uint32_t net_name_wide_at = 0, device_wide_at = 0;
    if (net_name_at > 0x14) {
      network.ReadU32(0x14, &net_name_wide_at);
      network.ReadU32(0x18, &device_wide_at);
    }
    bool ok = net_name_wide_at ? WideAt(network, net_name_wide_at, &link->net_name)
                               : AnsiAt(network, net_name_at, &link->net_name);
    if (!ok) return false;
    if (network_flags & 0x1) {  // the device name is valid
      ok = device_wide_at ? WideAt(network, device_wide_at, &link->device_name)
                          : AnsiAt(network, device_at, &link->device_name);
      if (!ok) return false;
    }
  }
  return true;
}

// The path that the item list spells: a volume item ("C:\") followed by file-entry items.
// Items of other kinds (the computer's root folder) add nothing.
std::string ParseIdList(util::ByteSpan list) {
  std::string path;
  std::size_t at = 0;
  std::uint16_t size = 0;
  while (list.ReadU16(at, &size) && size != 0) {
    util::ByteSpan item;
    if (size < 3 || !list.Slice(at, size, &item)) break;
    std::uint8_t type = 0;
    item.ReadU8(2, &type);
    std::string part;
    if ((type & 0x70) == 0x20) {
      if (AnsiAt(item, 3, &part)) path = part;  // a volume: "C:\"
    } else if ((type & 0x70) == 0x30) {
      // A file entry: size, date, attributes, then its name (wide when bit 0x04 is set).
      bool ok = (type & 0x04) ? WideAt(item, 14, &part) : AnsiAt(item, 14, &part);
      if (ok && !part.empty()) {
        if (!path.empty() && path.back() != '\\') path += '\\';
        path += part;
      }
    }
    at += size;
  }
  return path;
}

// Reads one counted text of the string data section; `at` moves past it.
bool ReadCountedText(util::ByteSpan bytes, bool unicode, std::size_t* at, std::string* text) {
  std::uint16_t count = 0;
  if (!bytes.ReadU16(*at, &count)) return false;
  const std::size_t length = unicode ? std::size_t{count} * 2 : count;
  util::ByteSpan chars;
  if (!bytes.Slice(*at + 2, length, &chars)) return false;
  if (unicode) {
    std::u16string wide(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
      std::uint16_t unit = 0;
      chars.ReadU16(i * 2, &unit);
      wide[i] = static_cast<char16_t>(unit);
    }
    *text = platform::WideToAnsi(wide);
  } else {
    text->assign(reinterpret_cast<const char*>(chars.data()), chars.size());
  }
  *at += 2 + length;
  return true;
}

}  // namespace

std::string ExpandEnvironmentStrings(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t open = text.find('%', at);
    std::size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, at, open - at);
    std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += value;
      at = close + 1;
    } else {
      // Not a variable: keep the first "%" and look for the next one from the second.
      out += '%';
      at = open + 1;
      if (name.empty()) {
        out += '%';
        at = close + 1;
      }
    }
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::string ShellLinkData::TargetPath(bool unc_priority, bool raw) const {
  if (unc_priority && !net_name.empty()) {
    return common_path_suffix.empty() ? net_name : net_name + "\\" + common_path_suffix;
  }
  if (!local_base_path.empty()) return local_base_path + common_path_suffix;
  if (!net_name.empty()) return common_path_suffix.empty() ? net_name : net_name + "\\" + common_path_suffix;
  if (!environment_target.empty()) return raw ? environment_target : ExpandEnvironmentStrings(environment_target);
  return id_list_path;
}

bool ParseShellLink(util::ByteSpan bytes, ShellLinkData* link) {
  *link = ShellLinkData();
  std::uint32_t header_size = 0, show_command = 0, icon_index = 0;
  if (!bytes.ReadU32(0, &header_size) || header_size != kHeaderSize || !bytes.Contains(0, kHeaderSize) ||
      std::memcmp(bytes.data() + 4, kLinkClassId, 16) != 0) {
    return false;
  }
  bytes.ReadU32(20, &link->link_flags);
  bytes.ReadU32(24, &link->file_attributes);
  link->creation_time = ReadFileTime(bytes, 28);
  link->access_time = ReadFileTime(bytes, 36);
  link->write_time = ReadFileTime(bytes, 44);
  bytes.ReadU32(52, &link->file_size);
  bytes.ReadU32(56, &icon_index);
  link->icon_index = static_cast<std::int32_t>(icon_index);
  bytes.ReadU32(60, &show_command);
  link->show_command = (show_command == 3 || show_command == 7) ? show_command : 1;
  bytes.ReadU16(64, &link->hot_key);

  const std::uint32_t flags = link->link_flags;
  std::size_t at = kHeaderSize;
  if (flags & kHasLinkTargetIdList) {
    std::uint16_t list_size = 0;
    util::ByteSpan list;
    if (!bytes.ReadU16(at, &list_size) || !bytes.Slice(at + 2, list_size, &list)) return false;
    link->id_list_path = ParseIdList(list);
    at += 2 + list_size;
  }
  if (flags & kHasLinkInfo) {
    std::uint32_t info_size = 0;
    util::ByteSpan info;
    if (!bytes.ReadU32(at, &info_size) || info_size < 0x1C || !bytes.Slice(at, info_size, &info)) return false;
    if (!(flags & kForceNoLinkInfo) && !ParseLinkInfo(info, link)) return false;
    at += info_size;
  }
  const bool unicode = (flags & kIsUnicode) != 0;
  const std::pair<std::uint32_t, std::string*> texts[] = {
      {kHasName, &link->name},
      {kHasRelativePath, &link->relative_path},
      {kHasWorkingDir, &link->working_dir},
      {kHasArguments, &link->arguments},
      {kHasIconLocation, &link->icon_location},
  };
  for (const auto& text : texts) {
    if ((flags & text.first) && !ReadCountedText(bytes, unicode, &at, text.second)) return false;
  }
  // Extra data blocks, up to a terminal block (size below 4) or the end of the file. A damaged
  // block ends the walk without failing the link: everything before it was read whole.
  std::uint32_t block_size = 0, signature = 0;
  while (bytes.ReadU32(at, &block_size) && block_size >= 8 && bytes.Contains(at, block_size)) {
    bytes.ReadU32(at + 4, &signature);
    if (signature == kEnvironmentBlockSignature && block_size == kEnvironmentBlockSize) {
      util::ByteSpan block;
      bytes.Slice(at, block_size, &block);
      std::string wide_target;
      // The wide target (520 bytes at 268) when present, else the 8-bit one (260 bytes at 8).
      util::ByteSpan wide_area, ansi_area;
      block.Slice(268, 520, &wide_area);
      block.Slice(8, 260, &ansi_area);
      if (!WideAt(wide_area, 0, &wide_target) || wide_target.empty()) AnsiAt(ansi_area, 0, &wide_target);
      link->environment_target = wide_target;
    }
    at += block_size;
  }
  return true;
}

}  // namespace components
