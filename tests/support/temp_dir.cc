#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/settings.h"

namespace test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavobj-test-XXXXXX";
  char* made = ::mkdtemp(pattern.data());
  if (!made) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::WriteFile(const std::string& name, const std::string& content) const {
  std::string full = File(name);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << content;
  return full;
}

std::string TempDir::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

PlatformTest::PlatformTest() { platform::Settings::SetRoot(root_.path()); }

PlatformTest::~PlatformTest() { platform::Settings::SetRoot(""); }

void PlatformTest::WritePlatformConfig(const std::string& ini_text) {
  root_.WriteFile("platform.ini", ini_text);
  platform::Settings::SetRoot(root_.path());  // drop what was loaded from the old file
}

std::string TestProgramPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return std::string(TAVOBJ_TEST_BINARY_DIR) + "/" + name;
}

std::string DataFile(const std::string& name) { return std::string(TAVOBJ_TEST_DATA_DIR) + "/" + name; }

}  // namespace test
