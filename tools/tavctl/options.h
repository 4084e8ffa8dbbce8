// The command line of one tavctl command: its options and the words between them, and the store it
// works on.
#ifndef TAVCTL_OPTIONS_H_
#define TAVCTL_OPTIONS_H_

#include <initializer_list>
#include <string>
#include <vector>

namespace tavctl {

// An option a command takes: "--name" alone, or "--name VALUE" (also written "--name=VALUE").
struct Option {
  const char* name;  // with its dashes: "--store"
  bool takes_value;
};

// The options that several commands share.
inline constexpr Option kStoreOption{"--store", true};  // the store file or server URI
inline constexpr Option kJsonOption{"--json", false};   // listings: one JSON object per line
inline constexpr Option kDryRunOption{"--dry-run", false};

class Arguments {
 public:
  // Sorts `args` into the `options` given and the words between them, in order. "--" ends the
  // options: what follows it are words even when they start with "--". A lone "-" is a word. False
  // (and Error() says why) for an option that the command does not take, a value missing after an
  // option that takes one, or an option given twice.
  bool Parse(const std::vector<const char*>& args, std::initializer_list<Option> options);

  bool Has(const char* name) const;
  // The value of an option that takes one; `fallback` when it was not given.
  const char* Value(const char* name, const char* fallback = nullptr) const;
  const std::vector<const char*>& Words() const { return words_; }
  const std::string& Error() const { return error_; }

  // The store to work on: the value of --store, else DefaultStorePath().
  std::string Store() const;

 private:
  std::vector<std::pair<std::string, const char*>> given_;  // option name, value (null for a flag)
  std::vector<const char*> words_;
  std::string error_;
};

// The store a command works on when --store is not given: the one that the platform settings name
// (platform.ini, [Suite] Store=), else DESKTOPS.TAV in the platform root.
std::string DefaultStorePath();

}  // namespace tavctl

#endif  // TAVCTL_OPTIONS_H_
