#include "platform/command_line.h"

#include <cstring>

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads arguments from `p` to the end of the text into `arguments`.
void ReadArguments(const char* p, std::vector<std::string>* arguments) {
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) return;
    std::string argument;
    bool quoted = false;
    while (*p && (quoted || !IsBlank(*p))) {
      if (*p == '\\') {
        size_t backslashes = std::strspn(p, "\\");
        p += backslashes;
        if (*p == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument += '"';
            ++p;
          }
          // An even count leaves the quote to the delimiter rule below.
        } else {
          argument.append(backslashes, '\\');
        }
        continue;
      }
      if (*p == '"') {
        if (quoted && p[1] == '"') {
          argument += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
        continue;
      }
      argument += *p++;
    }
    arguments->push_back(std::move(argument));
  }
}

}  // namespace

std::vector<std::string> SplitArguments(const char* text) {
  std::vector<std::string> arguments;
  if (text) ReadArguments(text, &arguments);
  return arguments;
}

std::vector<std::string> SplitCommandLine(const char* command_line) {
  std::vector<std::string> arguments;
  if (!command_line) return arguments;
  const char* p = command_line;
  while (IsBlank(*p)) ++p;
  if (!*p) return arguments;
  std::string program;
  bool quoted = false;
  for (; *p && (quoted || !IsBlank(*p)); ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else {
      program += *p;
    }
  }
  arguments.push_back(std::move(program));
  ReadArguments(p, &arguments);
  return arguments;
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote are doubled so that they stay literal.
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace platform
