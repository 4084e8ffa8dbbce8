// tavctl item list|add|set|rm|rename|move: the items of a configuration's tree, changed in the
// whole configuration and saved under the store's write lock (edit_session.h).
// tavctl item probe FILE...: what an item made from each file would hold (name, settings, icon,
// targets), without a store.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "command.h"
#include "components/shell_link.h"
#include "components/smart_link.h"
#include "edit_session.h"
#include "node_verbs.h"
#include "options.h"
#include "tavobj/app_pool_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/target_obj.h"
#include "util/program_codes.h"
#include "verbs.h"

namespace tavctl {
namespace {

// Any nonzero flag prints "yes", not just 1.
const char* YesNo(WORD flag) { return flag ? "yes" : "no"; }

// A path of the desktop grammar, or a host path; a relative host path is taken from the current
// folder, as a shell user means it.
CPathSpec ItemPath(const char* file) {
  CPathSpec path(file);
  // Only a path that CPathSpec calls relative and that does not start with '/' is resolved against
  // the process's current folder: "bin/env" run from /usr becomes "/usr/bin/env". A
  // desktop-grammar path, or one beginning with '/', is kept as given.
  if (path.IsRelative() && file[0] != '/') path = std::filesystem::absolute(file).string().c_str();
  return path;
}

// Builds the item straight from the path, with no store behind it, and prints one labelled line
// per field. The "file" line shows the argument as typed, while the item is built from the path
// that ItemPath resolved.
void PrintItem(const char* file) {
  CItemObj item(ItemPath(file));
  std::printf("item          %s\n", item.GetName().c_str());
  std::printf("  file        %s\n", file);
  std::printf("  description %s\n", item.m_Description.c_str());
  std::printf("  help        %s\n", item.m_HelpText.c_str());
  std::printf("  arguments   %s\n", item.m_Arguments.c_str());
  std::printf("  start in    %s\n", item.m_StartupFolder.c_str());
  // The icon prints as path and index joined by a comma, e.g. "X:\Tools\Edit.exe,0".
  std::printf("  icon        %s,%u\n", item.m_IconPath.c_str(), static_cast<unsigned>(item.m_IconIndex));
  std::printf("  show        %u\n", static_cast<unsigned>(item.m_ShowMode));
  // The hot key is always printed as four hex digits, e.g. 0x0341.
  std::printf("  hot key     0x%04X\n", static_cast<unsigned>(item.m_HotKey));
  std::printf("  prompt      %s\n", YesNo(item.m_PromptForArgs));
  std::printf("  metering    %s\n", YesNo(item.m_Meter));
  std::printf("  levelling   %s\n", YesNo(item.m_LoadLeveling));
  CObList* targets = item.GetTargets();
  // An empty list prints "(none)" and the loop below then runs zero times; otherwise each target
  // prints in list order.
  if (targets->IsEmpty()) std::printf("  targets     (none)\n");
  for (POSITION position = targets->GetHeadPosition(); position;) {
    auto* target = static_cast<CTargetObj*>(targets->GetNext(position));
    std::printf("  target %-4u %s\n", static_cast<unsigned>(target->GetOrdinal()), target->GetName().c_str());
    // Platform and machine each print twice: as raw hex, and as the text util gives for that code.
    std::printf("    platform  0x%04X %s\n", static_cast<unsigned>(target->m_Platform),
                util::PlatformText(target->m_Platform).c_str());
    std::printf("    machine   0x%03X %s\n", static_cast<unsigned>(target->m_Machine),
                util::MachineText(target->m_Machine).c_str());
    std::printf("    version   %s\n", target->m_Version.c_str());
    std::printf("    bytes     %u\n", static_cast<unsigned>(target->m_ByteCount));
  }
}

// Both link classes are registered and COM is initialized before the first PrintItem, and COM is
// released after the last. The exit code is 0 whenever at least one file is named.
int Probe(const std::vector<const char*>& args) {
  // With no files, the usage error comes before any class registration or COM setup.
  if (args.empty()) return UsageError("item", "item probe takes one or more files");
  components::RegisterShellLinkClass();
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  for (const char* file : args) PrintItem(file);
  CoUninitialize();
  return 0;
}

constexpr Option kNameOption{"--name", true};
constexpr Option kArgumentsOption{"--arguments", true};
constexpr Option kStartInOption{"--start-in", true};
constexpr Option kDescriptionOption{"--description", true};

// The first word must name a configuration or group and the second is the program's command line;
// --name is optional.
int Add(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kNameOption})) return UsageError("item", args.Error());
  if (args.Words().size() != 2) return UsageError("item", "item add takes a configuration or group and a command line");
  const char* command_line = args.Words()[1];
  const char* name = args.Value(kNameOption.name);
  std::string why;
  // A --name given on the command line is checked before the store is touched, so a bad name fails
  // as a usage error.
  if (name && !IsUsableName(name, &why)) return UsageError("item", why);
  components::RegisterShellLinkClass();
  CoInitialize(nullptr);
  const int code = EditConfiguration(
      "item", args.Store(), args.Words()[0], kContainerKinds, [&](Resolved* resolved, EditResult* result) {
        CAppPoolObj pool;
        // The item is built from the command line against the configuration's database; a null
        // result means no program was found for that command line.
        CItemObj* item = pool.CreateNewItem(resolved->config->GetDb(), command_line);
        if (!item) {
          result->text = std::string("cannot make an item of '") + command_line + "': no program found there";
          return false;
        }
        if (name) item->SetName(name);
        // The name is checked again after SetName, which also covers the name the item got from
        // its program when --name is absent. The item is not yet in the tree here, so it is
        // deleted, and the reason is left in result->text.
        if (!IsUsableName(item->GetName().c_str(), &result->text)) {
          delete item;
          return false;
        }
        // The item joins the tree only after its name passes the check, so the tree never holds a
        // rejected item.
        resolved->node->AddNode(item);
        result->text = "added item " + PathOf(item);
        result->made = item;
        return true;
      });
  CoUninitialize();
  return code;
}

// At least one of --arguments, --start-in and --description is required. Each one given replaces
// its field outright, and fields not named keep their values.
int Set(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kArgumentsOption, kStartInOption, kDescriptionOption})) {
    return UsageError("item", args.Error());
  }
  if (args.Words().size() != 1) return UsageError("item", "item set takes one item");
  const char* arguments = args.Value(kArgumentsOption.name);
  const char* start_in = args.Value(kStartInOption.name);
  const char* description = args.Value(kDescriptionOption.name);
  if (!arguments && !start_in && !description) return UsageError("item", "item set: nothing to change");
  // kItemKind makes resolved->node an item, which is what the static_cast below relies on.
  return EditConfiguration("item", args.Store(), args.Words()[0], kItemKind,
                           [&](Resolved* resolved, EditResult* result) {
                             auto* item = static_cast<CItemObj*>(resolved->node);
                             if (arguments) item->m_Arguments = arguments;
                             if (start_in) item->m_StartupFolder = start_in;
                             if (description) item->m_Description = description;
                             result->text = "changed item " + std::to_string(item->GetId()) + " " + PathOf(item);
                             return true;
                           });
}

// Dispatches on the verb word. list, rm, rename and move are the shared node verbs restricted to
// items; probe is the only one that never opens a store.
int Run(const std::vector<const char*>& args) {
  return RunVerb("item", args,
                 {{"probe", Probe},
                  {"list", [](const auto& words) { return ListNodesVerb("item", kItemKind, words); }},
                  {"add", Add},
                  {"set", Set},
                  {"rm", [](const auto& words) { return RemoveNodeVerb("item", kItemKind, words); }},
                  {"rename", [](const auto& words) { return RenameNodeVerb("item", kItemKind, words); }},
                  {"move", [](const auto& words) { return MoveNodeVerb("item", kItemKind, words); }}});
}

}  // namespace
}  // namespace tavctl

// Registers the "item" command with its summary, one usage line per verb, and examples.
TAVCTL_COMMAND(
    "item", "the items of a configuration: list, add, change, remove, rename, move; probe a file",
    "list [--store FILE] [--json] CONFIG|GROUP        every item below, in tree order\n"
    "add [--store FILE] CONFIG|GROUP COMMAND-LINE [--name NAME]  an item of a program (registered in the pool)\n"
    "set [--store FILE] ITEM [--arguments TEXT] [--start-in DIR] [--description TEXT]\n"
    "rm [--store FILE] ITEM\n"
    "rename [--store FILE] ITEM NAME\n"
    "move [--store FILE] ITEM CONFIG|GROUP            to the end of another group of its configuration\n"
    "probe FILE...                                    what an item made from each file would hold (no store)",
    "tavctl item add Sales/Office '/usr/bin/env -i' --name Environment\n"
    "tavctl item list --json Sales\n"
    "tavctl item set Sales/Office/Environment --arguments '-u HOME'\n"
    "tavctl item move Sales/Office/Environment Sales/Desktop\n"
    "tavctl item probe /usr/bin/env",
    tavctl::Run);
