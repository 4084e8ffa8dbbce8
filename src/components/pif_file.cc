#include "components/pif_file.h"

#include <cstring>

namespace components {
namespace {

constexpr std::size_t kBasicSectionSize = 0x171;

struct Field {
  std::size_t offset;
  std::size_t size;
};
constexpr Field kTitle = {0x02, 30};
constexpr Field kProgram = {0x24, 63};
constexpr Field kWorkingDir = {0x65, 64};
constexpr Field kParameters = {0xA5, 64};

// The field's text up to its terminator or the field's end.
std::string FieldText(util::ByteSpan bytes, Field field) {
  const char* start = reinterpret_cast<const char*>(bytes.data()) + field.offset;
  return std::string(start, strnlen(start, field.size));
}

}  // namespace

bool ParsePif(util::ByteSpan bytes, PifData* pif) {
  if (!bytes.Contains(0, kBasicSectionSize)) return false;
  PifData data;
  data.title = FieldText(bytes, kTitle);
  data.title.erase(data.title.find_last_not_of(' ') + 1);  // npos + 1 == 0 empties an all-blank title
  data.program = FieldText(bytes, kProgram);
  data.working_dir = FieldText(bytes, kWorkingDir);
  data.parameters = FieldText(bytes, kParameters);
  if (data.program.empty()) return false;
  *pif = std::move(data);
  return true;
}

}  // namespace components
