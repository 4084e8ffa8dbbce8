// tavctl reg on the registry of a temporary platform root, run as a child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/temp_dir.h"
#include "tavobj/registry_key.h"

namespace {

class RegCommandTest : public test::PlatformTest {
 protected:
  RegCommandTest() { ::setenv("TAVOBJ_ROOT", root_.path().c_str(), 1); }
  ~RegCommandTest() override { ::unsetenv("TAVOBJ_ROOT"); }

  std::vector<std::string> Reg(const std::vector<std::string>& args, int* exit_code) {
    std::vector<std::string> full{"reg"};
    full.insert(full.end(), args.begin(), args.end());
    return test::RunTavctl(full, exit_code);
  }
};

TEST_F(RegCommandTest, SetQueryTreeAndDelete) {
  int code = -1;
  Reg({"set", "HKLM\\SOFTWARE\\Tav\\Policy", "Wallpaper", "sz", "none.bmp"}, &code);
  EXPECT_EQ(0, code);
  Reg({"set", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tav\\Policy", "Count", "dword", "0x102"}, &code);
  EXPECT_EQ(0, code);
  Reg({"set", "HKLM\\SOFTWARE\\Tav\\Policy", "List", "multi_sz", "a", "bc"}, &code);
  EXPECT_EQ(0, code);
  Reg({"set", "HKLM\\SOFTWARE\\Tav\\Policy\\Sub", "@", "binary", "01 02 ff"}, &code);
  EXPECT_EQ(0, code);

  // What the command wrote is what the library reads.
  CRegistryKey key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tav\\Policy", nullptr);
  EXPECT_EQ(CString("none.bmp"), key.QueryString("Wallpaper"));
  EXPECT_EQ(258ul, key.QueryDWord("Count"));

  EXPECT_EQ((std::vector<std::string>{"REG_DWORD 0x00000102 (258)"}),
            Reg({"query", "HKLM\\SOFTWARE\\Tav\\Policy", "count"}, &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ((std::vector<std::string>{
                "HKEY_LOCAL_MACHINE\\software\\tav",
                "  Policy\\",
                "    Wallpaper            REG_SZ        none.bmp",
                "    Count                REG_DWORD     0x00000102 (258)",
                "    List                 REG_MULTI_SZ  a | bc",
                "    Sub\\",
                "      (default)            REG_BINARY    01 02 ff",
            }),
            Reg({"tree", "hklm\\software\\tav"}, &code));
  EXPECT_EQ(0, code);

  Reg({"delete", "HKLM\\SOFTWARE\\Tav\\Policy", "Wallpaper"}, &code);
  EXPECT_EQ(0, code);
  Reg({"query", "HKLM\\SOFTWARE\\Tav\\Policy", "Wallpaper"}, &code);
  EXPECT_EQ(1, code);
  Reg({"delete", "HKLM\\SOFTWARE\\Tav"}, &code);
  EXPECT_EQ(0, code);
  Reg({"query", "HKLM\\SOFTWARE\\Tav"}, &code);
  EXPECT_EQ(1, code);
}

TEST_F(RegCommandTest, BadArgumentsAreRefused) {
  int code = -1;
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{}},
      {{"query", "HKXX\\Software"}},
      {{"set", "HKCU\\Software", "v", "dword", "12abc"}},
      {{"set", "HKCU\\Software", "v", "dword", "0x100000000"}},
      {{"set", "HKCU\\Software", "v", "binary", "0g"}},
      {{"set", "HKCU\\Software", "v", "qword", "1"}},
      {{"delete", "HKCU"}},
  };
  for (const Case& c : cases) {
    Reg(c.args, &code);
    EXPECT_EQ(2, code) << (c.args.empty() ? std::string("(none)") : c.args[0]);
  }
  CRegistryKey software(HKEY_CURRENT_USER, "Software", nullptr);
  EXPECT_EQ(0ul, software.GetNumValues()) << "nothing was written";
}

}  // namespace
