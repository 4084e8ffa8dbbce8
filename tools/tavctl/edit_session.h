// Changing a stored configuration from the command line. The thing to change is found, its
// configuration restored, changed in memory and saved whole (the library's Save) within one hold
// of the store's write lock, so that no other process changes or removes it in between. A change
// that cannot be saved whole leaves the store as it was (the work is rolled back), and the
// change marker is written after a change that was stored.
#ifndef TAVCTL_EDIT_SESSION_H_
#define TAVCTL_EDIT_SESSION_H_

#include <functional>
#include <string>

#include "names.h"
#include "tavobj/tav_database.h"

namespace tavctl {

// What an edit did, or why it gave up.
struct EditResult {
  std::string text;
  // A group, item or recipient the edit made: its Id, known once it is stored, is told after `text`.
  const CBrowsableObj* made = nullptr;
};

// Changes the thing resolved. True with result->text saying what it did (printed once the change
// is stored), or false with result->text saying why it gives up (nothing is then written).
using Edit = std::function<bool(Resolved* resolved, EditResult* result)>;

enum class Store {
  kSaveConfiguration,  // Save the configuration after the edit
  kDoneByEdit,         // the edit wrote what it changes itself (a removal of the whole configuration)
};

// Opens `store`, resolves `path` to one of `kinds` under the write lock and runs `edit` on it.
// Prints why it failed as "tavctl COMMAND: ..."; returns the exit code.
int EditConfiguration(const char* command, const std::string& store, const std::string& path, unsigned kinds,
                      const Edit& edit, Store after = Store::kSaveConfiguration);

}  // namespace tavctl

#endif  // TAVCTL_EDIT_SESSION_H_
