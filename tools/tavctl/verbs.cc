/*
 * Dispatches a verb-style command by collecting the options before the verb, matching the verb by
 * exact name, and running it with those options followed by the words after it.
 */
#include "verbs.h"

#include <cstring>
#include <string>

#include "command.h"
#include "options.h"

namespace tavctl {

int RunVerb(const char* command, const std::vector<const char*>& args, std::initializer_list<Verb> verbs) {
  // Options before the verb ("tavctl config --store FILE list") go with the verb's own.
  std::vector<const char*> leading;
  size_t at = 0;
  // A bare "--" is not an option here, so it ends the scan and is treated as the verb word.
  while (at < args.size() && std::strncmp(args[at], "--", 2) == 0 && args[at][2] != '\0') {
    // Only the store option consumes the next word as its value; every other leading option stands
    // alone.
    const bool takes_value = std::strcmp(args[at], kStoreOption.name) == 0;
    leading.push_back(args[at++]);
    if (takes_value && at < args.size()) leading.push_back(args[at++]);
  }
  if (at == args.size()) return UsageError(command, "what should it do?");
  for (const Verb& verb : verbs) {
    if (std::strcmp(verb.name, args[at]) != 0) continue;
    // Leading options go first, so the verb sees them as if written after it.
    std::vector<const char*> rest = leading;
    rest.insert(rest.end(), args.begin() + at + 1, args.end());
    return verb.run(rest);
  }
  return UsageError(command, std::string("unknown verb '") + args[at] + "'");
}

}  // namespace tavctl
