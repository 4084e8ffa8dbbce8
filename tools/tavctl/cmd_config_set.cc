// tavctl config set CONFIG [--name NEW] [--active yes|no] [--roaming yes|no] [--local yes|no]:
// renames a configuration or changes its flags, and saves it whole.
#include <cstring>
#include <vector>

#include "command.h"
#include "config_command.h"
#include "config_store.h"
#include "edit_session.h"
#include "options.h"

namespace tavctl {
namespace {

constexpr Option kNameOption{"--name", true};
constexpr Option kActiveOption{"--active", true};
constexpr Option kRoamingOption{"--roaming", true};
constexpr Option kLocalOption{"--local", true};

// -1 when the option is not given, else 1 for "yes" and 0 for "no"; false for another word.
bool YesNoOption(const Arguments& args, const Option& option, int* value) {
  const char* word = args.Value(option.name);
  *value = word == nullptr ? -1 : std::strcmp(word, "yes") == 0 ? 1 : std::strcmp(word, "no") == 0 ? 0 : -2;
  return *value != -2;
}

}  // namespace

int RunConfigSet(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kNameOption, kActiveOption, kRoamingOption, kLocalOption})) {
    return UsageError("config", args.Error());
  }
  if (args.Words().size() != 1) return UsageError("config", "config set takes one configuration");
  // -1 leaves the flag as it is.
  int active = -1, roaming = -1, local = -1;
  if (!YesNoOption(args, kActiveOption, &active) || !YesNoOption(args, kRoamingOption, &roaming) ||
      !YesNoOption(args, kLocalOption, &local)) {
    return UsageError("config", "--active, --roaming and --local take yes or no");
  }
  const char* name = args.Value(kNameOption.name);
  if (name && !*name) return UsageError("config", "a configuration needs a name");
  // At least one of the four options must be given, or there is nothing to change.
  if (!name && active < 0 && roaming < 0 && local < 0) return UsageError("config", "config set: nothing to change");
  return EditConfiguration(
      "config", args.Store(), args.Words()[0], kConfigurationKind, [&](Resolved* resolved, EditResult* result) {
        CConfigurationObj* config = resolved->config.get();
        GUID owner = GUID_NULL;
        // IsUnique reports the owner of a name that is taken; a name owned by this configuration
        // itself, as when it is set to the name it already has, is not a clash.
        if (name && !config->IsUnique(config->GetDb(), name, &owner) && !(owner == config->GetZelOid())) {
          result->text = std::string("the name '") + name + "' is taken (by the configuration " + GuidText(owner) + ")";
          // Nothing has been set yet at this point, so a refused edit leaves every field of the
          // configuration as it was.
          return false;
        }
        if (name) config->SetName(name);
        if (active >= 0) config->SetActive(active);
        if (roaming >= 0) config->SetRoaming(roaming);
        if (local >= 0) config->SetLocal(local);
        // The text reads the name after the change, so a rename shows the new name.
        result->text = "changed configuration " + std::to_string(config->GetId()) + " " + config->GetName().str();
        return true;
      });
}

}  // namespace tavctl
