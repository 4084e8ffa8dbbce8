// tavctl recipient list|add|rm: the network recipients (users, groups, organisations,
// workstations, servers) to which a configuration, and its groups and items, apply. Changes are made
// to the whole configuration and saved under the store's write lock (edit_session.h).
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "edit_session.h"
#include "json_view.h"
#include "options.h"
#include "tavobj/network_obj.h"
#include "tree_walk.h"
#include "verbs.h"

namespace tavctl {
namespace {

constexpr Option kTypeOption{"--type", true};
constexpr Option kServerOption{"--server", true};
constexpr Option kSiteOption{"--site", true};

// Pairs a --type word with the CNetworkObj type it stands for.
struct TypeWord {
  const char* word;
  WORD type;
};
// Lookup is an exact, case-sensitive strcmp against these five words, so "User" is rejected.
constexpr TypeWord kTypeWords[] = {{"user", CNetworkObj::kUser},
                                   {"group", CNetworkObj::kGroup},
                                   {"organisation", CNetworkObj::kOrganisation},
                                   {"workstation", CNetworkObj::kWorkstation},
                                   {"server", CNetworkObj::kServer}};

// Calls visit for each entry in the node's rights list. A null list leaves position null, so the
// loop does nothing.
void ForEachRecipient(CNodeObj* node, const std::function<void(CNetworkObj*)>& visit) {
  CObList* rights = node->GetRights();
  for (POSITION position = rights ? rights->GetHeadPosition() : nullptr; position;) {
    visit(static_cast<CNetworkObj*>(rights->GetNext(position)));
  }
}

// The text line takes its type and path from RecipientJson, so text and JSON agree. Columns are
// the id right-aligned in 8, the type padded to 12 and the name to 24.
void PrintRecipient(CNetworkObj* recipient, bool json) {
  if (json) {
    PrintJsonLine(RecipientJson(*recipient));
    return;
  }
  const nlohmann::json fields = RecipientJson(*recipient);
  std::printf("%8u  %-12s %-24s %s\n", recipient->GetId(), fields["type"].get<std::string>().c_str(),
              recipient->GetName().c_str(), fields["path"].get<std::string>().c_str());
}

// Prints the resolved node's own recipients first, then those of every node WalkNodes visits below
// it. The depth value WalkNodes passes is ignored.
int List(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kJsonOption})) return UsageError("recipient", args.Error());
  if (args.Words().size() != 1) return UsageError("recipient", "recipient list takes one configuration, group or item");
  const bool json = args.Has(kJsonOption.name);
  CTavDatabase database;
  Resolved resolved;
  if (!OpenAndResolve("recipient", args.Store(), args.Words()[0], kConfigurationKind | kNodeKinds, &database,
                      &resolved)) {
    return kExitFailure;
  }
  const auto print = [json](CNetworkObj* recipient) { PrintRecipient(recipient, json); };
  ForEachRecipient(resolved.node, print);
  WalkNodes(resolved.node, [&](CNodeObj* node, int) { ForEachRecipient(node, print); });
  return 0;
}

int Add(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kTypeOption, kServerOption, kSiteOption})) {
    return UsageError("recipient", args.Error());
  }
  // An empty name, such as '', is rejected along with a wrong word count.
  if (args.Words().size() != 2 || !*args.Words()[1]) {
    return UsageError("recipient", "recipient add takes a configuration, group or item and a name");
  }
  // With no --type the recipient is a user; the loop has no break, and the five words are
  // distinct.
  const char* type_word = args.Value(kTypeOption.name, "user");
  const TypeWord* type = nullptr;
  for (const TypeWord& known : kTypeWords) {
    if (std::strcmp(known.word, type_word) == 0) type = &known;
  }
  if (!type) {
    return UsageError("recipient", std::string("unknown type '") + type_word +
                                       "' (user, group, organisation, workstation or server)");
  }
  const char* name = args.Words()[1];
  return EditConfiguration("recipient", args.Store(), args.Words()[0], kConfigurationKind | kNodeKinds,
                           [&](Resolved* resolved, EditResult* result) {
                             auto* recipient = new CNetworkObj(name, nullptr);
                             recipient->m_Type = type->type;
                             // --server and --site default to empty strings when they are not
                             // given.
                             recipient->m_Server = args.Value(kServerOption.name, "");
                             recipient->m_Site = args.Value(kSiteOption.name, "");
                             // The recipient is added to the resolved node, whether that is a
                             // configuration, a group or an item.
                             resolved->node->AddRecipient(recipient);
                             result->text =
                                 std::string("added ") + type->word + " " + name + " to " + PathOf(resolved->node);
                             result->made = recipient;
                             return true;
                           });
}

int Remove(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("recipient", args.Error());
  if (args.Words().size() != 2) {
    return UsageError("recipient", "recipient rm takes a configuration, group or item and a recipient");
  }
  // The second word names a recipient by id or name. PickOne searches only the resolved node's own
  // rights, not those of nodes below it.
  const std::string which = args.Words()[1];
  return EditConfiguration("recipient", args.Store(), args.Words()[0], kConfigurationKind | kNodeKinds,
                           [&](Resolved* resolved, EditResult* result) {
                             CObList* rights = resolved->node->GetRights();
                             auto* recipient = PickOne<CNetworkObj>(
                                 rights, which, [](CNetworkObj* one) { return one->GetName(); }, "recipient",
                                 PathOf(resolved->node), &result->text);
                             if (!recipient) return false;
                             // The recipient is unlinked before it is deleted, and the message is
                             // built while the object still exists.
                             rights->RemoveAt(rights->Find(recipient));
                             result->text = "removed recipient " + std::to_string(recipient->GetId()) + " " +
                                            recipient->GetName().str() + " from " + PathOf(resolved->node);
                             delete recipient;
                             return true;
                           });
}

// Dispatches "list", "add" and "rm".
int Run(const std::vector<const char*>& args) {
  return RunVerb("recipient", args, {{"list", List}, {"add", Add}, {"rm", Remove}});
}

}  // namespace
}  // namespace tavctl

// Registers the "recipient" command with its usage lines and examples.
TAVCTL_COMMAND("recipient",
               "the users, groups, workstations... to which a configuration and its groups and items apply",
               "list [--store FILE] [--json] CONFIG|GROUP|ITEM   the recipients of it and of everything below\n"
               "add [--store FILE] CONFIG|GROUP|ITEM NAME [--type user|group|organisation|workstation|server] "
               "[--server S] [--site S]\n"
               "rm [--store FILE] CONFIG|GROUP|ITEM NAME|ID",
               "tavctl recipient add Sales alice          # the login agent delivers Sales to alice\n"
               "tavctl recipient add Sales/Office bob     # of Sales, only bob gets Office\n"
               "tavctl recipient add Sales/Office sales-team --type group --server FS1\n"
               "tavctl recipient list --json Sales\n"
               "tavctl recipient rm Sales/Office alice",
               tavctl::Run);
