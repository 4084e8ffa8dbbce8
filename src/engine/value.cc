#include "engine/value.h"

#include <string_view>

namespace engine {

ValueView StoredValue::view() const {
  ValueView view;
  view.kind = kind;
  view.integer = integer;
  view.real = real;
  view.data = bytes.data();
  view.size = bytes.size();
  return view;
}

bool StoredValue::operator==(const StoredValue& other) const { return Equals(other.view()); }

bool StoredValue::Equals(const ValueView& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case ValueKind::kNull:
      return true;
    case ValueKind::kInteger:
      return integer == other.integer;
    case ValueKind::kReal:
      return real == other.real;
    case ValueKind::kText:
    case ValueKind::kBytes:
      return std::string_view(bytes) == std::string_view(other.data ? other.data : "", other.data ? other.size : 0);
  }
  return false;
}

}  // namespace engine
