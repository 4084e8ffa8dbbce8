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
// are. Text has no terminator.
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

  void Assign(const ValueView& view);
  ValueView view() const;
  bool operator==(const StoredValue& other) const;
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_VALUE_H_
