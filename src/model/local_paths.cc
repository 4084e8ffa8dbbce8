/*
 * Per-thread memory of adjusted paths for AdjustToLocalMachine, shared by nested scopes.
 */
#include "model/local_paths.h"

#include "tavobj/path.h"

namespace model {

namespace {

// The outermost scope living on this thread, or null.
thread_local LocalPathScope* t_scope = nullptr;

}  // namespace

// Only a scope made with none other on this thread becomes current.
LocalPathScope::LocalPathScope() : outermost_(t_scope == nullptr) {
  if (outermost_) t_scope = this;
}

LocalPathScope::~LocalPathScope() {
  if (outermost_) t_scope = nullptr;
}

void AdjustToLocalMachine(CPathSpec* path) {
  if (!t_scope || path->IsEmpty()) {
    path->AdjustToLocalMachine();
    return;
  }
  // Keyed by the text before adjusting; an empty path never enters the map.
  auto [known, added] = t_scope->adjusted_.try_emplace(path->str());
  if (added) {
    path->AdjustToLocalMachine();
    known->second = path->str();
  } else {
    *path = known->second;
  }
}

}  // namespace model
