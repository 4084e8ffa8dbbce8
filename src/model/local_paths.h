// Paths adjusted to this machine (CPathSpec::AdjustToLocalMachine) once per operation that brings
// in many nodes at once, such as the restore of a group or a whole configuration.
//
// Adjusting a path asks the machine: whether the file exists and, for one that does not, the
// program registrations and the search path. A configuration names the same programs many times
// (an item's icon path is most often its only target's command line, and one program serves many
// groups), so within one operation each distinct path text is looked up once and every later
// mention of it takes the same answer.
//
// A LocalPathScope lives on the stack of the operation and ends with it. While one lives on this
// thread, AdjustToLocalMachine answers a path text it has seen from memory; without one it asks
// the machine every time. Scopes nest: an inner one works with the outer one's memory, so the
// answers last exactly as long as the outermost operation. Nothing is kept after that: a program
// may be installed, moved or registered between two operations, and the next one sees it.
#ifndef TAVOBJ_MODEL_LOCAL_PATHS_H_
#define TAVOBJ_MODEL_LOCAL_PATHS_H_

#include <string>
#include <unordered_map>

class CPathSpec;

namespace model {

class LocalPathScope {
 public:
  LocalPathScope();
  ~LocalPathScope();
  LocalPathScope(const LocalPathScope&) = delete;
  LocalPathScope& operator=(const LocalPathScope&) = delete;

 private:
  friend void AdjustToLocalMachine(CPathSpec* path);

  bool outermost_;
  std::unordered_map<std::string, std::string> adjusted_;  // path text as given -> as adjusted
};

// `path` adjusted to this machine as CPathSpec::AdjustToLocalMachine does, answered from the
// current scope's memory when the same text was adjusted earlier in it.
void AdjustToLocalMachine(CPathSpec* path);

}  // namespace model

#endif  // TAVOBJ_MODEL_LOCAL_PATHS_H_
