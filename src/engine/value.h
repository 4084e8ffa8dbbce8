// Stored values as the engine's common code and its backends pass them to each other, whatever
// the backend keeps them as.
#ifndef TAVOBJ_ENGINE_VALUE_H_
#define TAVOBJ_ENGINE_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

enum class ValueKind { kNull, kInteger, kReal, kText, kBytes };

// A value that points at bytes held elsewhere (a field buffer, a backend's row): valid while they
// are. Text has no terminator. A reader looks only at the members that the kind uses.
struct ValueView {
  ValueKind kind = ValueKind::kNull;
  std::int64_t integer = 0;
  double real = 0;
  const char* data = nullptr;
  size_t size = 0;
};

// An owned value: a cursor's key, a cell of the catalogue. A key is kept exactly as it was stored,
// so that a cursor steps from the stored key even when the field's buffer could not hold all of it.
struct StoredValue {
  ValueKind kind = ValueKind::kNull;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;  // text or bytes

  // Takes the member that the view's kind uses (a reader of whole rows writes no other).
  void Assign(const ValueView& view) {
    kind = view.kind;
    integer = kind == ValueKind::kInteger ? view.integer : 0;
    real = kind == ValueKind::kReal ? view.real : 0;
    if (view.kind == ValueKind::kText || view.kind == ValueKind::kBytes) {
      bytes.assign(view.data ? view.data : "", view.data ? view.size : 0);
    } else {
      bytes.clear();
    }
  }
  ValueView view() const;
  bool operator==(const StoredValue& other) const;
  // True when `view` is this value: the same kind and the same number or bytes.
  bool Equals(const ValueView& view) const;
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_VALUE_H_
