// The content of a smart link, as the smart-link component keeps it in memory and writes it to a
// file or to the registry (smart_link.h documents both layouts).
#ifndef TAVOBJ_COMPONENTS_SMART_LINK_DATA_H_
#define TAVOBJ_COMPONENTS_SMART_LINK_DATA_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace components {

struct SmartLinkTarget {
  std::string command_line;
  std::uint16_t ordinal = 0;
};

struct SmartLinkData {
  std::string name;
  std::string description;
  std::string help_text;
  std::string working_directory;
  std::string arguments;
  std::uint32_t flags = 0;
  std::uint32_t hot_key = 0;
  std::uint32_t show_command = 1;  // a normal window
  std::string icon_path;
  std::int32_t icon_index = 0;
  std::vector<SmartLinkTarget> targets;  // in the order added
};

// The largest ordinal a target may have (0xFFFF means "none" to the items that own targets).
constexpr std::uint32_t kMaxTargetOrdinal = 0xFFFE;

// Names of the fields: the value names of a registered link, and after "X-Tav-" the keys of a
// smart-link file. Target n is "Target-<n>" with its ordinal in "Target-<n>-Ordinal".
namespace field {
constexpr char kName[] = "Name";
constexpr char kDescription[] = "Description";
constexpr char kHelpText[] = "HelpText";
constexpr char kWorkingDirectory[] = "WorkingDirectory";
constexpr char kArguments[] = "Arguments";
constexpr char kFlags[] = "Flags";
constexpr char kHotKey[] = "HotKey";
constexpr char kShowCommand[] = "ShowCommand";
constexpr char kIconPath[] = "IconPath";
constexpr char kIconIndex[] = "IconIndex";
constexpr char kTargetCount[] = "TargetCount";
constexpr char kTargetPrefix[] = "Target-";
}  // namespace field

std::string TargetField(std::size_t index);
std::string TargetOrdinalField(std::size_t index);

// True when `text` may be a field of a link: at most kSmartLinkMaxText bytes of valid UTF-8
// without control characters other than tab, line feed and carriage return (which both layouts
// can carry).
bool IsStorableText(std::string_view text);

// The ordinal after the largest one of the link's targets (0 for none); false when that would
// pass kMaxTargetOrdinal.
bool NextTargetOrdinal(const SmartLinkData& link, std::uint16_t* ordinal);

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_SMART_LINK_DATA_H_
