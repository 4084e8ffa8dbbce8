#include "platform/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/echo_record.h"
#include "support/temp_dir.h"
#include "tavobj/platform/process.h"

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string text;
  Args expected;
};

// The documented examples of the platform's rules, and the cases around them that matter.
std::vector<SplitCase> SplitCases() {
  return {
      {"quoted blanks", R"("a b c" d e)", {"a b c", "d", "e"}},
      {"escaped quote and lone backslash", R"("ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
      {"backslashes not before a quote", R"(a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
      {"odd backslashes before a quote", R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
      {"even backslashes before a quote", R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
      {"doubled quote inside quotes", R"(a"b"" c d)", {"ab\" c d"}},
      {"unbalanced quote at the end", R"(x "y z)", {"x", "y z"}},
      {"unbalanced quote alone", "\"", {""}},
      {"empty arguments", R"(a "" b "")", {"a", "", "b", ""}},
      {"tabs and runs of blanks", "  a\t\tb   c\t", {"a", "b", "c"}},
      {"trailing backslash of a folder", R"("C:\dir\\" C:\dir\ x)", {R"(C:\dir\)", R"(C:\dir\)", "x"}},
      {"line breaks are ordinary characters", "a\nb\r\nc", {"a\nb\r\nc"}},
      {"shell metacharacters are ordinary", R"($(touch PWNED) ; rm -rf x | cat > out & `id` *.txt ~ $HOME %PATH% ^a 'q')",
       {"$(touch", "PWNED)", ";", "rm", "-rf", "x", "|", "cat", ">", "out", "&", "`id`", "*.txt", "~", "$HOME",
        "%PATH%", "^a", "'q'"}},
      {"bytes above 127 kept", "caf\xE9 \xFF", {"caf\xE9", "\xFF"}},
      {"nothing", "", {}},
      {"only blanks", " \t ", {}},
  };
}

TEST(CommandLine, SplitsArgumentsByThePlatformRules) {
  for (const SplitCase& c : SplitCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::SplitArguments(c.text.c_str()), c.expected);
  }
  EXPECT_TRUE(platform::SplitArguments(nullptr).empty());
}

TEST(CommandLine, ProgramNameTakesQuotedPartsAndLiteralBackslashes) {
  struct {
    const char* text;
    Args expected;
  } cases[] = {
      {R"("C:\Program Files\x.exe" a)", {R"(C:\Program Files\x.exe)", "a"}},
      {R"(C:\"Program Files"\x.exe)", {R"(C:\Program Files\x.exe)"}},
      {R"(D:\BIN\TOOL.EXE /TAV:C:\TEMP\TAV1.TMP)", {R"(D:\BIN\TOOL.EXE)", R"(/TAV:C:\TEMP\TAV1.TMP)"}},
      {R"(a\"b c"d e)", {"a\\b cd", "e"}},
      {R"(prog\\ "x\\")", {R"(prog\\)", R"(x\)"}},
      {"\"unterminated name", {"unterminated name"}},
      {"  ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::SplitCommandLine(c.text), c.expected);
  }
}

TEST(CommandLine, QuotedArgumentsSplitBackExactly) {
  std::vector<Args> vectors = {
      {"plain", "two words", "", "tab\there"},
      {R"(ends\)", R"(ends\\)", R"(a\"b)", "\"", "\"\"", R"(\\server\share\)"},
      {"x\ny", "%1 %*", "$(id)", std::string(5000, '\\') + "\""},
  };
  for (const Args& arguments : vectors) {
    std::string text;
    for (const std::string& argument : arguments) text += platform::QuoteArgument(argument) + " ";
    EXPECT_EQ(platform::SplitArguments(text.c_str()), arguments) << text;
  }
  EXPECT_EQ(platform::QuoteArgument("plain"), "plain");
  EXPECT_EQ(platform::QuoteArgument(""), "\"\"");
}

// The same texts reach a real child through CreateProcess: nothing between the text and the
// child's argv interprets them (no shell: the metacharacters create no file).
class CommandLineChildTest : public test::PlatformTest {};

TEST_F(CommandLineChildTest, ChildReceivesExactlyTheSplitArguments) {
  std::string program = test::TestProgramPath("echo_args");
  std::vector<SplitCase> cases = SplitCases();
  cases.push_back({"a very long argument", "\"" + std::string(100000, 'x') + " y\" z", {std::string(100000, 'x') + " y", "z"}});
  Args many;
  std::string many_text;
  for (int i = 0; i < 2000; ++i) {
    many.push_back("arg" + std::to_string(i));
    many_text += " arg" + std::to_string(i);
  }
  cases.push_back({"two thousand arguments", many_text, many});

  int run = 0;
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::EchoFile echo(root_.File("echo" + std::to_string(run++)));
    std::string command_line = platform::QuoteArgument(program) + " " + c.text;
    STARTUPINFO startup = {};
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcess(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, root_.path().c_str(),
                              &startup, &started));
    EXPECT_EQ(WaitForSingleObject(started.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD exit_code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &exit_code));
    EXPECT_EQ(exit_code, 0u);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);

    test::EchoRecord record;
    ASSERT_TRUE(echo.Wait(&record));
    Args expected = c.expected;
    expected.insert(expected.begin(), program);
    EXPECT_EQ(record.argv, expected);
  }
  EXPECT_NE(::access(root_.File("PWNED").c_str(), F_OK), 0);
  EXPECT_NE(::access(root_.File("out").c_str(), F_OK), 0);
}

}  // namespace
