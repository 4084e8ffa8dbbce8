#include "verbs.h"

#include <cstring>
#include <string>

#include "command.h"

namespace tavctl {

int RunVerb(const char* command, const std::vector<const char*>& args, std::initializer_list<Verb> verbs) {
  if (args.empty()) return UsageError(command, "what should it do?");
  for (const Verb& verb : verbs) {
    if (std::strcmp(verb.name, args[0]) == 0) return verb.run(std::vector<const char*>(args.begin() + 1, args.end()));
  }
  return UsageError(command, std::string("unknown verb '") + args[0] + "'");
}

}  // namespace tavctl
