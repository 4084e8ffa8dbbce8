#include "engine/value.h"

namespace engine {

void StoredValue::Assign(const ValueView& view) {
  kind = view.kind;
  integer = view.integer;
  real = view.real;
  if (view.kind == ValueKind::kText || view.kind == ValueKind::kBytes) {
    bytes.assign(view.data ? view.data : "", view.data ? view.size : 0);
  } else {
    bytes.clear();
  }
}

ValueView StoredValue::view() const {
  ValueView view;
  view.kind = kind;
  view.integer = integer;
  view.real = real;
  view.data = bytes.data();
  view.size = bytes.size();
  return view;
}

bool StoredValue::operator==(const StoredValue& other) const {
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
      return bytes == other.bytes;
  }
  return false;
}

}  // namespace engine
