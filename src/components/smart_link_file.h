// Smart-link files: a smart link as a freedesktop Desktop Entry file (the layout is documented in
// smart_link.h), read from and written to text.
//
// The reader takes outside bytes and is bounded: it refuses a text over kMaxSmartLinkFileSize
// bytes, a line over kMaxSmartLinkLineLength bytes and more than kMaxSmartLinkKeys keys, and
// anything it cannot read whole, with a result and a reason; it never returns part of a link.
#ifndef TAVOBJ_COMPONENTS_SMART_LINK_FILE_H_
#define TAVOBJ_COMPONENTS_SMART_LINK_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "components/smart_link_data.h"
#include "tavobj/platform/component.h"

namespace components {

constexpr std::size_t kMaxSmartLinkFileSize = 1u << 20;
constexpr std::size_t kMaxSmartLinkLineLength = 16u << 10;
constexpr std::size_t kMaxSmartLinkKeys = 4096;

// The version of the layout this code writes (X-Tav-Format); newer ones are refused.
constexpr int kSmartLinkFormat = 1;

// Why a text is not a smart link.
struct SmartLinkFault {
  // STG_E_INVALIDHEADER: no Desktop Entry of type Application carrying a link of a known format;
  // STG_E_DOCFILECORRUPT: it is one, but damaged (a malformed line, value or escape, a repeated
  // key, a missing or extra target, a limit passed); STG_E_DOCFILETOOLARGE: the text is too large.
  HRESULT result = S_OK;
  std::size_t line = 0;  // 1-based; 0 when no single line is to blame
  std::string reason;
};

// Reads a smart link from the text of a file. False, with `link` untouched and the fault filled
// in, when the text is not a smart link that this code can read whole.
bool ParseSmartLinkFile(std::string_view text, SmartLinkData* link, SmartLinkFault* fault);

// Writes `link` as the text of a smart-link file; a link without a name takes `fallback_name`.
// Paths go into the desktop's keys (Exec, Path, Icon) in their host form. False, with the reason,
// when the link cannot be written: it has no target, a text is not storable (IsStorableText), or
// the program path holds "=", which a desktop's Exec key cannot carry.
bool FormatSmartLinkFile(const SmartLinkData& link, const std::string& fallback_name, std::string* text,
                         std::string* reason);

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_SMART_LINK_FILE_H_
