/*
 * Builds the names of a target's fields and checks two rules every stored link keeps: that a text
 * fits in a field, and that a newly added target's ordinal stays within range.
 */
#include "components/smart_link_data.h"

#include "platform/code_page.h"
#include "tavobj/platform/smart_link.h"

namespace components {

std::string TargetField(std::size_t index) { return field::kTargetPrefix + std::to_string(index); }

std::string TargetOrdinalField(std::size_t index) { return TargetField(index) + "-Ordinal"; }

bool IsStorableText(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(kSmartLinkMaxText)) return false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F) return false;
  }
  // Valid UTF-8 is exactly what comes back unchanged from the wide form.
  return platform::WideToAnsi(platform::AnsiToWide(text)) == text;
}

bool NextTargetOrdinal(const SmartLinkData& link, std::uint16_t* ordinal) {
  std::uint32_t next = 0;
  for (const SmartLinkTarget& target : link.targets) {
    // For ordinals 0, 3 and 1 this gives next = 4. A target already at 0xFFFE gives 0xFFFF, which
    // is refused below. The sum is unsigned 32-bit, so it cannot wrap.
    if (target.ordinal + 1u > next) next = target.ordinal + 1u;
  }
  if (next > kMaxTargetOrdinal) return false;
  *ordinal = static_cast<std::uint16_t>(next);
  return true;
}

}  // namespace components
