// Test fixtures: a temporary folder removed afterwards, and a platform root pointed at one.
#ifndef TAVOBJ_TESTS_SUPPORT_TEMP_DIR_H_
#define TAVOBJ_TESTS_SUPPORT_TEMP_DIR_H_

#include <gtest/gtest.h>

#include <string>

namespace test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to File(name), creating parent folders; returns the path.
  std::string WriteFile(const std::string& name, const std::string& content) const;
  // The whole content of a file, or "" when it cannot be read.
  static std::string ReadFile(const std::string& path);

 private:
  std::string path_;
};

// A test whose platform layer (registry hives, drive and share tables, event log, temporary
// folder) lives in a temporary root of its own.
class PlatformTest : public ::testing::Test {
 protected:
  PlatformTest();
  ~PlatformTest() override;

  // Writes <root>/platform.ini.
  void WritePlatformConfig(const std::string& ini_text);

  TempDir root_;
};

// The path of test program `name` (tests/support/programs/*), built beside the tests; an absolute
// path is taken as it is.
std::string TestProgramPath(const std::string& name);

// A sample file of tests/data ("exe/app32.exe").
std::string DataFile(const std::string& name);

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_TEMP_DIR_H_
