#include "options.h"

#include <cstring>

#include "platform/settings.h"
#include "platform/suite_paths.h"
#include "tavobj/string_ext.h"
#include "tavobj/tav_database.h"

namespace tavctl {

bool Arguments::Parse(const std::vector<const char*>& args, std::initializer_list<Option> options) {
  given_.clear();
  words_.clear();
  error_.clear();
  bool options_ended = false;
  for (size_t n = 0; n < args.size(); ++n) {
    const char* arg = args[n];
    if (options_ended || std::strncmp(arg, "--", 2) != 0) {
      words_.push_back(arg);
      continue;
    }
    if (arg[2] == '\0') {
      options_ended = true;
      continue;
    }
    const char* equals = std::strchr(arg, '=');
    const std::string name = equals ? std::string(arg, equals) : std::string(arg);
    const Option* option = nullptr;
    for (const Option& known : options) {
      if (name == known.name) option = &known;
    }
    if (!option) {
      error_ = "unknown option " + name;
      return false;
    }
    if (Has(option->name)) {
      error_ = "option " + name + " given twice";
      return false;
    }
    const char* value = nullptr;
    if (option->takes_value) {
      if (equals) {
        value = equals + 1;
      } else if (n + 1 < args.size()) {
        value = args[++n];
      } else {
        error_ = "option " + name + " needs a value";
        return false;
      }
    } else if (equals) {
      error_ = "option " + name + " takes no value";
      return false;
    }
    given_.emplace_back(name, value);
  }
  return true;
}

bool Arguments::Has(const char* name) const {
  for (const auto& [option, value] : given_) {
    if (option == name) return true;
  }
  return false;
}

const char* Arguments::Value(const char* name, const char* fallback) const {
  for (const auto& [option, value] : given_) {
    if (option == name && value) return value;
  }
  return fallback;
}

std::string Arguments::Store() const {
  const char* store = Value(kStoreOption.name);
  return store ? std::string(store) : DefaultStorePath();
}

std::string DefaultStorePath() {
  const std::string configured = platform::SuiteStore();
  if (!configured.empty()) return configured;
  return platform::Settings::Root() + "/" + CStringExt(CTavDatabase::kDefaultFileNameId, nullptr).str();
}

}  // namespace tavctl
