// Command lines of the desktop platform: splitting into an argument vector and quoting back.
//
// Programs on the desktop platform receive one command-line text and split it with the rules of
// the platform's C runtime; this platform starts programs with an argument vector, so the text is
// split here, once, by the same rules, and nothing else ever interprets it (no shell, no
// expansion of variables, wildcards or metacharacters):
//   - arguments are separated by runs of spaces and tabs;
//   - a double quote starts or ends a quoted part, in which spaces and tabs are ordinary; a
//     quoted part may sit inside an argument (a"b c"d is one argument, ab cd);
//   - inside a quoted part, two double quotes give one literal double quote and the part goes on;
//   - backslashes are literal unless they come right before a double quote: then 2n backslashes
//     give n backslashes and the quote delimits, 2n + 1 give n backslashes and a literal quote;
//   - a quoted part still open at the end of the text ends there (what was read is kept);
//   - "" on its own is an empty argument.
// The program name at the front of a whole command line follows simpler rules: it runs to the
// first space or tab outside a quoted part, its double quotes are dropped, and backslashes are
// always literal there ("C:\Program Files\x.exe" and C:\"Program Files"\x.exe name the same).
#ifndef TAVOBJ_PLATFORM_COMMAND_LINE_H_
#define TAVOBJ_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace platform {

// Splits argument text (what follows the program name) into arguments. Null gives none.
std::vector<std::string> SplitArguments(const char* text);

// Splits a whole command line: the program name by its own rules, then the arguments. An empty
// or blank command line gives an empty vector.
std::vector<std::string> SplitCommandLine(const char* command_line);

// The text that SplitArguments turns back into exactly `argument`: the argument itself when it
// is not empty and holds no space, tab or double quote, else a quoted form.
std::string QuoteArgument(const std::string& argument);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_COMMAND_LINE_H_
