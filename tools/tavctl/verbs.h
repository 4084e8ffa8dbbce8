// Commands whose first word is a verb ("tavctl config list", "tavctl group add"): the table of
// verbs and the dispatch on it.
#ifndef TAVCTL_VERBS_H_
#define TAVCTL_VERBS_H_

#include <initializer_list>
#include <vector>

namespace tavctl {

struct Verb {
  const char* name;
  int (*run)(const std::vector<const char*>& args);  // the args after the verb
};

// Runs the verb that args[0] names with the rest of `args`; a usage error of `command` when
// args is empty or names no verb of `verbs`.
int RunVerb(const char* command, const std::vector<const char*>& args, std::initializer_list<Verb> verbs);

}  // namespace tavctl

#endif  // TAVCTL_VERBS_H_
