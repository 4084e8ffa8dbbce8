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

// Runs the verb that the first word of `args` names with the rest of `args`; options before the
// verb ("--store FILE", "--json") are handed to it too. A usage error of `command` when there is
// no verb, or it is not one of `verbs`.
int RunVerb(const char* command, const std::vector<const char*>& args, std::initializer_list<Verb> verbs);

}  // namespace tavctl

#endif  // TAVCTL_VERBS_H_
