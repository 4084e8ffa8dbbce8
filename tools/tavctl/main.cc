// tavctl: a command-line tool over the library for administrators and developers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"

namespace tavctl {

// The table is a function-local static, so a RegisterCommand call made at any time, including from
// another file's static initialiser, finds the vector already constructed.
static std::vector<Command>& CommandTable() {
  static std::vector<Command> table;
  return table;
}

bool RegisterCommand(const Command& command) {
  CommandTable().push_back(command);
  return true;
}

const std::vector<Command>& Commands() { return CommandTable(); }

namespace {

// A linear search by exact, case-sensitive name. The first registered command with a given name
// wins.
const Command* FindCommand(const char* name) {
  for (const Command& command : Commands()) {
    if (std::strcmp(command.name, name) == 0) return &command;
  }
  return nullptr;
}

// Each line of `lines` ("\n" between them) with `prefix` before it.
void PrintLines(FILE* out, const char* prefix, const char* lines) {
  // A trailing newline ends the loop without printing an empty line, and an empty text prints
  // nothing. Example: "a\nb" with the prefix "  " prints "  a" and "  b".
  for (const char* line = lines; *line;) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
    std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(length), line);
    line += length + (end ? 1 : 0);
  }
}

void PrintUsageLines(FILE* out, const Command& command) {
  // An empty usage prints just the command name. Otherwise each usage line gets its own "usage:
  // tavctl NAME " prefix.
  if (!*command.usage) {
    std::fprintf(out, "usage: tavctl %s\n", command.name);
    return;
  }
  const std::string prefix = std::string("usage: tavctl ") + command.name + " ";
  PrintLines(out, prefix.c_str(), command.usage);
}

void PrintHelp(const Command& command) {
  std::printf("tavctl %s: %s\n", command.name, command.summary);
  PrintUsageLines(stdout, command);
  std::printf("examples:\n");
  PrintLines(stdout, "  ", command.examples);
}

void PrintCommandList(FILE* out) {
  std::fprintf(out, "usage: tavctl COMMAND [ARGS...]; tavctl COMMAND --help tells more\n");
  std::fprintf(out, "commands:\n");
  std::vector<const Command*> sorted;
  for (const Command& command : Commands()) sorted.push_back(&command);
  // The commands are sorted by name for the listing only; the table keeps its registration order.
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return std::strcmp(a->name, b->name) < 0; });
  for (const Command* command : sorted) std::fprintf(out, "  %-10s %s\n", command->name, command->summary);
}

// True when --help is one of the options before a "--" that ends them.
bool AsksForHelp(const std::vector<const char*>& args) {
  for (const char* arg : args) {
    // Anything after "--" is an argument, so a "--help" there is passed to the command.
    if (std::strcmp(arg, "--") == 0) return false;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) return true;
  }
  return false;
}

}  // namespace

int UsageError(const char* name, const std::string& what) {
  std::fprintf(stderr, "tavctl %s: %s\n", name, what.c_str());
  // The usage lines follow only when name is a registered command.
  if (const Command* command = FindCommand(name)) PrintUsageLines(stderr, *command);
  return kExitUsage;
}

int Failure(const char* name, const std::string& what) {
  std::fprintf(stderr, "tavctl %s: %s\n", name, what.c_str());
  return kExitFailure;
}

}  // namespace tavctl

int main(int argc, char** argv) {
  // With no command at all, the list goes to stderr and the exit code marks a usage error.
  if (argc < 2) {
    tavctl::PrintCommandList(stderr);
    return tavctl::kExitUsage;
  }
  // "help", "--help" or "-h" on its own lists the commands on stdout and exits 0. Followed by a
  // name, it prints that command's help, and an unknown name is a usage error.
  if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    const tavctl::Command* command = argc > 2 ? tavctl::FindCommand(argv[2]) : nullptr;
    if (argc > 2 && !command) {
      std::fprintf(stderr, "tavctl: unknown command '%s'\n", argv[2]);
      return tavctl::kExitUsage;
    }
    command ? tavctl::PrintHelp(*command) : tavctl::PrintCommandList(stdout);
    return 0;
  }
  const tavctl::Command* command = tavctl::FindCommand(argv[1]);
  if (!command) {
    std::fprintf(stderr, "tavctl: unknown command '%s'\n", argv[1]);
    tavctl::PrintCommandList(stderr);
    return tavctl::kExitUsage;
  }
  // The command sees only the arguments that come after its name.
  std::vector<const char*> args(argv + 2, argv + argc);
  if (tavctl::AsksForHelp(args)) {
    tavctl::PrintHelp(*command);
    return 0;
  }
  return command->run(args);
}
