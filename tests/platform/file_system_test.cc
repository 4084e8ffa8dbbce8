// The file-system service's guarded open of outside files, and the readers built on it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_copy.h"
#include "platform/file_system.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "tavobj/platform/error_codes.h"
#include "tavobj/platform/file.h"

namespace {

constexpr unsigned kAnswerAtOnce = 10;  // seconds; a reader that blocks never answers

class OpenRegularFileTest : public test::PlatformTest {
 protected:
  platform::FileSystem* files() { return platform::FileSystem::Default(); }
};

TEST_F(OpenRegularFileTest, OpensRegularFilesWithinTheLimitAndRefusesEverythingElseAtOnce) {
  const std::string ten = root_.WriteFile("ten.bin", "0123456789");
  root_.WriteFile("empty.bin", "");
  std::filesystem::create_directory(root_.File("folder"));
  std::filesystem::create_symlink(ten, root_.File("link-to-file"));
  for (test::SpecialFile kind : test::kSpecialFiles) {
    ASSERT_TRUE(test::MakeSpecialFile(kind, root_.File(test::SpecialFileName(kind))));
  }
  struct Case {
    std::string name;
    std::size_t limit;
    int result;  // 0: a descriptor; else -errno
  } const cases[] = {
      {"ten.bin", 10, 0},
      {"ten.bin", 9, -EFBIG},
      {"empty.bin", 0, 0},
      {"link-to-file", SIZE_MAX, 0},
      {"missing.bin", SIZE_MAX, -ENOENT},
      {"folder", SIZE_MAX, -EISDIR},
      {test::SpecialFileName(test::SpecialFile::kFifo), SIZE_MAX, -ENXIO},
      {test::SpecialFileName(test::SpecialFile::kSocket), SIZE_MAX, -ENXIO},
      {test::SpecialFileName(test::SpecialFile::kLinkToDevZero), SIZE_MAX, -ENXIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Deadline deadline(kAnswerAtOnce, "OpenRegularFile of " + c.name);
    const int fd = files()->OpenRegularFile(root_.File(c.name), c.limit);
    if (c.result != 0) {
      EXPECT_EQ(fd, c.result);
      continue;
    }
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);  // it does not leak into started programs
    ::close(fd);
  }
}

// The readers over the guarded open: whole-file reads, framework files opened for reading, and
// the file copy of the registry service.
TEST_F(OpenRegularFileTest, ReadersRefuseSpecialFilesAtOnce) {
  for (test::SpecialFile kind : test::kSpecialFiles) {
    const std::string path = root_.File(std::string("x-") + test::SpecialFileName(kind) + ".exe");
    ASSERT_TRUE(test::MakeSpecialFile(kind, path));
    SCOPED_TRACE(path);
    test::Deadline deadline(kAnswerAtOnce, std::string("reading a ") + test::SpecialFileName(kind));
    std::string content = "old";
    EXPECT_FALSE(files()->ReadFile(path, &content));
    EXPECT_EQ(content, "");
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(platform::CopyFile(path.c_str(), root_.File("copy.exe").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(std::filesystem::exists(root_.File("copy.exe")));
  }
}

TEST_F(OpenRegularFileTest, WritingAFifoWithoutReaderFailsAtOnce) {
  const std::string path = root_.File("out.fifo");
  ASSERT_TRUE(test::MakeSpecialFile(test::SpecialFile::kFifo, path));
  test::Deadline deadline(kAnswerAtOnce, "opening a FIFO for writing");
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(path.c_str(), CFile::modeWrite, &error));
  EXPECT_FALSE(file.Open(path.c_str(), CFile::modeReadWrite, &error));
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
}

TEST_F(OpenRegularFileTest, ReadFileReadsUpToItsLimit) {
  const std::string path = root_.WriteFile("data.txt", std::string(100, 'x'));
  std::string content;
  EXPECT_TRUE(files()->ReadFile(path, &content, 100));
  EXPECT_EQ(content.size(), 100u);
  EXPECT_FALSE(files()->ReadFile(path, &content, 99));
  EXPECT_EQ(content, "");
}

}  // namespace

namespace {

TEST_F(OpenRegularFileTest, AtomicWriteNeverWritesThroughALinkPlantedInTheFolder) {
  const std::string victim = root_.WriteFile("victim.txt", "keep me");
  const std::string path = root_.File("settings.ini");
  // A link at a temporary name anyone could foresee (the file's name and the process id), and a
  // link at the file's own name: the write replaces the second and opens neither.
  std::filesystem::create_symlink(victim, path + ".tmp." + std::to_string(::getpid()));
  std::filesystem::create_symlink(victim, path);
  ASSERT_TRUE(files()->WriteFileAtomically(path, "new content"));
  EXPECT_EQ(test::TempDir::ReadFile(victim), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(test::TempDir::ReadFile(path), "new content");
  // Nothing is left behind but the planted link.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_.path())) {
    entries += entry.path().filename().string().rfind("settings.ini", 0) == 0;
  }
  EXPECT_EQ(entries, 2);
}

}  // namespace
