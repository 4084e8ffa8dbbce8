// tavctl item and tavctl smartlink show, run as the administrator runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/temp_dir.h"

namespace {

TEST(ItemCommandTest, ShowsWhatAnItemFromEachFileHolds) {
  int code = -1;
  std::vector<std::string> lines = test::RunTavctl(
      {"item", "probe", test::DataFile("exe/app32.exe"), "/usr/bin/env", test::DataFile("qsl/payroll.qsl")}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "item          Invview"));
  EXPECT_TRUE(test::HasLine(lines, "  description Inventory Suite"));
  EXPECT_TRUE(test::HasLine(lines, "  target 0    " + test::DataFile("exe/app32.exe")));
  EXPECT_TRUE(test::HasLine(lines, "    version   1.2"));
  EXPECT_TRUE(test::HasLine(lines, "item          Env"));
  EXPECT_TRUE(test::HasLine(lines, "    platform  0x0080 Linux ELF"));
  EXPECT_TRUE(test::HasLine(lines, "item          payroll"));
  EXPECT_TRUE(test::HasLine(lines, "  metering    yes"));
  EXPECT_TRUE(test::HasLine(lines, "  target 5    /opt/payroll/pay"));

  test::RunTavctl({"item", "probe"}, &code);
  EXPECT_EQ(code, 2);
}

TEST(ItemCommandTest, SmartLinkShowReadsTheFileOrSaysWhyNot) {
  int code = -1;
  std::vector<std::string> lines = test::RunTavctl({"smartlink", "show", test::DataFile("qsl/payroll.qsl")}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(test::HasLine(lines, "  description Runs \"pay\" for $USER; 100%"));
  EXPECT_TRUE(test::HasLine(lines, "  start in    \\\\SERVER\\APPS\\pay roll"));
  EXPECT_TRUE(test::HasLine(lines, "  icon        \\\\SERVER\\APPS\\pay roll\\pay.exe,-1"));
  EXPECT_TRUE(test::HasLine(lines, "  flags       0x00000007 metered, prompts for arguments, load levelling"));
  EXPECT_TRUE(test::HasLine(lines, "  target 2    C:\\PAYROLL\\PAY.EXE"));

  test::TempDir folder;
  const std::string damaged =
      folder.WriteFile("bad.qsl", "[Desktop Entry]\nType=Application\nName=x\nX-Tav-Format=1\nX-Tav-Flags=5a\n");
  lines = test::RunTavctl({"smartlink", "show", damaged}, &code, true);
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("a damaged smart link, line 5: X-Tav-Flags is not a valid number"), std::string::npos)
      << lines[0];
  lines = test::RunTavctl({"smartlink", "show", folder.File("missing.qsl")}, &code, true);
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("no such file"), std::string::npos) << lines[0];
  test::RunTavctl({"smartlink", "list"}, &code);
  EXPECT_EQ(code, 2);
}

}  // namespace
