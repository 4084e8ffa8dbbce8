// The words of the text report for platform and machine codes.
#include <gtest/gtest.h>

#include "util/program_codes.h"

namespace {

TEST(ProgramCodesTest, ReportWordsMatchTheWholeCode) {
  struct Case {
    UINT code;
    const char* word;
  };
  const Case platforms[] = {
      {0x01, "DOS"},   {0x02, "BATCH"},    {0x04, "WIN16"},   {0x08, "WIN95"},   {0x10, "WINNT"},
      {0x40, "OS2"},   {0x80, "LINUX"},    {0x100, "SCRIPT"}, {0x20, "UNKNOWN"}, {0x8000, "UNKNOWN"},
      {0x09, "UNKNOWN"},  // several bits: no row equals the code
      {0, "UNKNOWN"},
  };
  for (const Case& c : platforms) EXPECT_EQ(util::PlatformReportWord(c.code), c.word) << c.code;
  const Case machines[] = {
      {0x001, "INTEL 8086"}, {0x002, "X86"},      {0x010, "MIPS R3000"},  {0x020, "MIPS R4000"},
      {0x100, "DEC ALPHA"},  {0x400, "X86-64"},   {0x800, "ARM64"},       {0x1000, "ARM"},
      {0x2000, "RISC-V"},    {0x4000, "POWERPC64"}, {0x8000, "IBM Z"},    {0x10000, "MIPS"},
      {0x004, "UNKNOWN"},    {0x040, "UNKNOWN"},  {0x200, "UNKNOWN"},     {0x402, "UNKNOWN"},
  };
  for (const Case& c : machines) EXPECT_EQ(util::MachineReportWord(c.code), c.word) << c.code;
}

}  // namespace
