#include "tavobj/path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Grammar: splitting, merging, joining

TEST(PathSpecTest, SplitsIntoPartsThatConcatenateBackToThePath) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {R"(D:\dir\file.txt)", "D:", R"(\dir\)", "file", ".txt"},
      {R"(\\srv\share\a\b.exe)", R"(\\srv)", R"(\share\a\)", "b", ".exe"},
      {R"(dir\x.y.z)", "", R"(dir\)", "x.y", ".z"},
      {R"(D:\)", "D:", R"(\)", "", ""},
      {R"(D:\a.b\file)", "D:", R"(\a.b\)", "file", ""},
      {".profile", "", "", ".profile", ""},
      {R"(\\server)", "", R"(\\)", "server", ""},
      {R"(\\srv\share)", R"(\\srv)", R"(\)", "share", ""},
      {"file.", "", "", "file", "."},
      {"/usr/bin/tool.sh", "", "/usr/bin/", "tool", ".sh"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const CPathSpec path(c.path);
    CString drive("x"), dir("x"), name("x"), ext("x");
    path.SplitPathSpec(drive, dir, name, ext);
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ext, c.ext);
    EXPECT_EQ(path.GetFileName(), c.name);
    EXPECT_EQ(path.GetFileExe(), CString(c.name) + c.ext);
    EXPECT_EQ(path.GetLocation(), CString(c.drive) + c.dir);

    CPathSpec merged("old");
    merged.MergePathSpec(drive, dir, name, ext);
    EXPECT_EQ(merged, c.path);
  }
}

TEST(PathSpecTest, MergeDropsAnExtensionWithoutAName) {
  CPathSpec path("old");
  path.MergePathSpec("D:", R"(\dir\)", "", ".txt");
  EXPECT_EQ(path, R"(D:\dir\)");
  path.MergePathSpec(nullptr, nullptr, "name", ".txt");
  EXPECT_EQ(path, "name.txt");
  path.MergePathSpec(nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(path.IsEmpty());
}

TEST(PathSpecTest, AppendAddsOneSeparatorWhereNeitherSideHasOne) {
  struct Case {
    const char* path;
    const char* appended;
    const char* expected;
  };
  const Case cases[] = {
      {"", "x", "x"},
      {"D:", "x", R"(D:\x)"},
      {R"(D:\)", "x", R"(D:\x)"},
      {"a", R"(\x)", R"(a\x)"},
      {R"(D:\dir\)", R"(\x)", R"(D:\dir\\x)"},
      {"a", "", "a"},
      {"a", nullptr, "a"},
      {R"(\\srv\share)", R"(dir\file.exe)", R"(\\srv\share\dir\file.exe)"},
  };
  for (const Case& c : cases) {
    CPathSpec path(c.path);
    path.Append(c.appended);
    EXPECT_EQ(path, c.expected) << c.path << " + " << (c.appended ? c.appended : "(null)");
  }
}

TEST(PathSpecTest, PrependAddsOneSeparatorWhereNeitherSideHasOne) {
  struct Case {
    const char* path;
    const char* prepended;
    const char* expected;
  };
  const Case cases[] = {
      {"file", R"(D:\dir)", R"(D:\dir\file)"},
      {R"(\file)", R"(D:\dir)", R"(D:\dir\file)"},
      {"file", R"(D:\dir\)", R"(D:\dir\file)"},
      {"file", "", "file"},
      {"file", nullptr, "file"},
      {"", R"(D:\dir)", R"(D:\dir)"},
  };
  for (const Case& c : cases) {
    CPathSpec path(c.path);
    path.Prepend(c.prepended);
    EXPECT_EQ(path, c.expected) << (c.prepended ? c.prepended : "(null)") << " + " << c.path;
  }
}

TEST(PathSpecTest, JoiningThroughTheBaseStringUsesThePathRules) {
  CPathSpec path("dir");
  CStringExt& text = path;
  text.Append("file.exe");
  text.Prepend("D:");
  EXPECT_EQ(path, R"(D:\dir\file.exe)");
}

TEST(PathSpecTest, TrailingSeparator) {
  struct Case {
    const char* path;
    const char* with_trail;
    const char* without_trail;
  };
  const Case cases[] = {
      {"", "", ""},
      {R"(D:\dir)", R"(D:\dir\)", R"(D:\dir)"},
      {R"(D:\dir\)", R"(D:\dir\)", R"(D:\dir)"},
      {R"(D:\dir\\)", R"(D:\dir\\)", R"(D:\dir\)"},
      {R"(D:\)", R"(D:\)", "D:"},
  };
  for (const Case& c : cases) {
    CPathSpec added(c.path), cleared(c.path);
    added.AddTrail();
    cleared.ClearTrail();
    EXPECT_EQ(added, c.with_trail) << c.path;
    EXPECT_EQ(cleared, c.without_trail) << c.path;
  }
}

TEST(PathSpecTest, GetExtensionIsLowerCaseWithItsDot) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {R"(D:\DIR\PROG.EXE)", ".exe"}, {R"(D:\dir.d\prog)", ""}, {".profile", ""},
      {"archive.TAR.Gz", ".gz"},      {R"(D:\dir\)", ""},       {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CPathSpec(c.path).GetExtension(), c.expected) << c.path;
}

TEST(PathSpecTest, SetExtension) {
  struct Case {
    const char* path;
    const char* ext;
    const char* expected;
  };
  const Case cases[] = {
      {R"(D:\x\item.lnk)", ".qsl", R"(D:\x\item.qsl)"},
      {R"(D:\x\)", ".qsl", R"(D:\x\)"},
      {R"(D:\a\file.doc)", "txt", R"(D:\a\filetxt)"},
      {R"(D:\a\file.doc)", "", R"(D:\a\file)"},
      {R"(D:\a\file.doc)", nullptr, R"(D:\a\file)"},
      {R"(D:\a.b\file)", ".c", R"(D:\a.b\file.c)"},
      {"", ".c", ""},
  };
  for (const Case& c : cases) {
    CPathSpec path(c.path);
    path.SetExtension(c.ext);
    EXPECT_EQ(path, c.expected) << c.path << " with " << (c.ext ? c.ext : "(null)");
  }
}

TEST(PathSpecTest, SetFileName) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
    const char* expected;
  };
  const Case cases[] = {
      {R"(D:\a\file.doc)", "", nullptr, R"(D:\a\)"},
      {R"(D:\a\file.doc)", "new", nullptr, R"(D:\a\new.doc)"},
      {R"(D:\a\file.doc)", "new", ".txt", R"(D:\a\new.txt)"},
      {R"(D:\a\file.doc)", "new", "", R"(D:\a\new)"},
      {R"(D:\a\file.doc)", nullptr, ".txt", R"(D:\a\file.doc)"},
      {"", "name", ".txt", ""},
      {R"(\\srv\share\old.exe)", "tool", nullptr, R"(\\srv\share\tool.exe)"},
  };
  for (const Case& c : cases) {
    CPathSpec path(c.path);
    path.SetFileName(c.name, c.ext);
    EXPECT_EQ(path, c.expected) << c.path;
  }
}

TEST(PathSpecTest, Classification) {
  struct Case {
    const char* path;
    int unc;
    int drive_map;
    int relative;
  };
  const Case cases[] = {
      {R"(\\a)", 0, 0, 1},       {R"(\\ab)", 1, 0, 0},   {R"(\\srv\s)", 1, 0, 0}, {R"(d:\)", 0, 1, 0},
      {R"(1:\)", 0, 0, 1},       {"D:file", 0, 0, 1},    {"D:", 0, 0, 1},         {"", 0, 0, 1},
      {"/usr/bin/env", 0, 0, 1}, {R"(\dir\x)", 0, 0, 1}, {R"(Z:\a\b)", 0, 1, 0},  {"//srv/share", 0, 0, 1},
  };
  for (const Case& c : cases) {
    const CPathSpec path(c.path);
    EXPECT_EQ(path.IsUNC(), c.unc) << c.path;
    EXPECT_EQ(path.IsDriveMap(), c.drive_map) << c.path;
    EXPECT_EQ(path.IsRelative(), c.relative) << c.path;
  }
}

TEST(PathSpecTest, ExecutableExtensions) {
  struct Case {
    const char* path;
    int executable;
    int batch;
    int link;
    int pif;
  };
  const Case cases[] = {
      {"setup.EXE", 1, 0, 0, 0},          {"a.ex", 0, 0, 0, 0},    {"x.com", 1, 0, 0, 0},     {"RUN.BAT", 1, 1, 0, 0},
      {"Word.Lnk", 1, 0, 1, 0},           {"old.pif", 1, 0, 0, 1}, {"page.html", 0, 0, 0, 0}, {"x.exe.txt", 0, 0, 0, 0},
      {R"(D:\dir.exe\file)", 0, 0, 0, 0}, {"exe", 0, 0, 0, 0},     {"a.e e", 0, 0, 0, 0},     {"a. .b", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const CPathSpec path(c.path);
    EXPECT_EQ(path.LooksLikeExecutable(), c.executable) << c.path;
    EXPECT_EQ(path.IsBatchFile(), c.batch) << c.path;
    EXPECT_EQ(path.IsLinkFile(), c.link) << c.path;
    EXPECT_EQ(path.IsPifFile(), c.pif) << c.path;
  }
}

TEST(PathSpecTest, VeryLongPathsSplitWholly) {
  std::string long_path = R"(D:\)";
  for (int i = 0; i < 200; ++i) long_path += "folder" + std::to_string(i) + "\\";
  long_path += "file.name.ext";
  CPathSpec path(long_path.c_str());
  EXPECT_EQ(path.GetFileName(), "file.name");
  EXPECT_EQ(path.GetExtension(), ".ext");
  EXPECT_EQ(path.GetLocation().GetLength(), static_cast<int>(long_path.size()) - 13);
  path.SetExtension(".txt");
  EXPECT_EQ(path.Right(14), R"(\file.name.txt)" + std::string());
}

// ---------------------------------------------------------------------------------------------
// Operations that reach the platform: drives, shares, files

// Drive D is a local folder, share \\SRV\APPS another, and drive X is connected to that share.
class PathSpecPlatformTest : public test::PlatformTest {
 protected:
  PathSpecPlatformTest() {
    drive_d_ = root_.File("d");
    share_ = root_.File("apps");
    std::filesystem::create_directories(drive_d_);
    std::filesystem::create_directories(share_);
    WritePlatformConfig("[Drives]\nD=" + drive_d_ + "\n[Shares]\n\\\\SRV\\APPS=" + share_ +
                        "\n[Connections]\nX=\\\\SRV\\APPS\n");
  }

  std::string drive_d_;
  std::string share_;
};

TEST_F(PathSpecPlatformTest, MakeUNCAndMakeDriveMapRoundTripThroughAConnectedDrive) {
  CPathSpec path(R"(X:\Tools\run.exe)");
  ASSERT_EQ(path.MakeUNC(1), 1);
  EXPECT_EQ(path, R"(\\SRV\APPS\Tools\run.exe)");
  ASSERT_EQ(path.MakeDriveMap(), 1);
  EXPECT_EQ(path, R"(X:\Tools\run.exe)");

  CPathSpec root(R"(x:\)");
  ASSERT_EQ(root.MakeUNC(0), 1);
  EXPECT_EQ(root, R"(\\SRV\APPS\)");
  ASSERT_EQ(root.MakeDriveMap(), 1);
  EXPECT_EQ(root, R"(X:\)");

  // Server and share names compare without regard to case.
  CPathSpec lower(R"(\\srv\apps\tools)");
  ASSERT_EQ(lower.MakeDriveMap(), 1);
  EXPECT_EQ(lower, R"(X:\tools)");
}

TEST_F(PathSpecPlatformTest, ConversionsThatCannotApplyLeaveThePathAlone) {
  struct Case {
    const char* path;
    int to_unc;
    int to_drive_map;
  };
  const Case cases[] = {
      {"", 0, 0},
      {R"(dir\file.txt)", 0, 0},
      {R"(D:\local\file.txt)", 0, 1},     // a fixed drive has no UNC form
      {R"(Q:\unknown\file.txt)", 0, 1},   // no such drive
      {R"(\\SRV\OTHER\file.txt)", 1, 0},  // a share that no drive is connected to
      {R"(\\OTHER\SHARE\file.txt)", 1, 0},
      {"X:file.txt", 0, 0},  // not a drive map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CPathSpec unc(c.path);
    EXPECT_EQ(unc.MakeUNC(1), c.to_unc);
    EXPECT_EQ(unc, c.path);
    CPathSpec drive_map(c.path);
    EXPECT_EQ(drive_map.MakeDriveMap(), c.to_drive_map);
    EXPECT_EQ(drive_map, c.path);
  }
}

TEST_F(PathSpecPlatformTest, ResultsLongerThanThePathBufferLeaveThePathUnchanged) {
  // "X:\" + 250 characters fits, but its UNC form (10 characters longer) does not.
  const std::string tight = R"(X:\)" + std::string(250, 'a');
  CPathSpec path(tight.c_str());
  EXPECT_EQ(path.MakeUNC(1), 0);
  EXPECT_EQ(path.str(), tight);

  const std::string fits = R"(X:\)" + std::string(240, 'b');
  CPathSpec shorter(fits.c_str());
  ASSERT_EQ(shorter.MakeUNC(1), 1);
  EXPECT_EQ(shorter.str(), R"(\\SRV\APPS\)" + std::string(240, 'b'));

  const std::string huge_drive_map = R"(X:\)" + std::string(400, 'c');
  CPathSpec huge(huge_drive_map.c_str());
  EXPECT_EQ(huge.MakeUNC(1), 0);
  EXPECT_EQ(huge.str(), huge_drive_map);

  const std::string huge_unc = R"(\\SRV\APPS\)" + std::string(400, 'd');
  CPathSpec huge_share(huge_unc.c_str());
  EXPECT_EQ(huge_share.MakeDriveMap(), 0);
  EXPECT_EQ(huge_share.str(), huge_unc);

  const std::string huge_local = R"(D:\)" + std::string(300, 'e');
  CPathSpec local(huge_local.c_str());
  EXPECT_EQ(local.MakeShort(), 0);
  EXPECT_EQ(local.MakeLong(), 0);
  EXPECT_EQ(local.str(), huge_local);
}

TEST_F(PathSpecPlatformTest, ShortAndLongNamesKeepTheTextOfALocalPath) {
  CPathSpec path(R"(D:\Program Files\Long Name.exe)");
  EXPECT_EQ(path.MakeShort(), 1);
  EXPECT_EQ(path, R"(D:\Program Files\Long Name.exe)");
  EXPECT_EQ(path.MakeLong(), 1);
  EXPECT_EQ(path, R"(D:\Program Files\Long Name.exe)");
  CPathSpec remote(R"(X:\tools\run.exe)");
  EXPECT_EQ(remote.MakeShort(), 0);
  EXPECT_EQ(CPathSpec().MakeLong(), 0);
}

TEST_F(PathSpecPlatformTest, IsRemote) {
  struct Case {
    const char* path;
    int remote;
  };
  const Case cases[] = {
      {R"(X:\tools\run.exe)", 1},
      {R"(x:\)", 1},
      {R"(D:\local\file)", 0},
      {R"(Q:\nowhere)", 0},
      {R"(\\SRV\APPS\x)", 1},
      {R"(\\any\share)", 1},
      {R"(tools\run.exe)", 0},
      {"X:", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CPathSpec(c.path).IsRemote(), c.remote) << c.path;
}

TEST_F(PathSpecPlatformTest, ExistsThroughDrivesAndSharesWithoutRegardToCase) {
  root_.WriteFile("d/Data/Report.TXT", "report");
  root_.WriteFile("apps/Tools/Run.exe", "program");
  root_.WriteFile("outside.txt", "not on any drive");

  struct Case {
    const char* path;
    int exists;
  };
  const Case cases[] = {
      {R"(D:\Data\Report.TXT)", 1},
      {R"(d:\DATA\report.txt)", 1},
      {R"(D:\data)", 1},
      {R"(D:\Data\Missing.txt)", 0},
      {R"(\\srv\apps\tools\RUN.EXE)", 1},
      {R"(X:\TOOLS\run.exe)", 1},
      {R"(Q:\Data\Report.TXT)", 0},
      {R"(\\srv\other\x)", 0},
      {R"(D:\..\outside.txt)", 0},
      {R"(D:\Data\..\..\outside.txt)", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CPathSpec(c.path).Exists(), c.exists) << c.path;
}

TEST_F(PathSpecPlatformTest, MakeTempCreatesANewEmptyFile) {
  CPathSpec first, second;
  ASSERT_EQ(first.MakeTemp("tavobj"), 1);
  ASSERT_EQ(second.MakeTemp("tavobj"), 1);
  EXPECT_NE(first, second);
  for (const CPathSpec* path : {&first, &second}) {
    SCOPED_TRACE(path->c_str());
    std::string host_path;
    ASSERT_TRUE(platform::ToHostPath(path->c_str(), &host_path));
    std::filesystem::path file(host_path);
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_EQ(file.parent_path(), std::filesystem::path(root_.File("tmp")));
    EXPECT_EQ(file.filename().string().substr(0, 3), "tav");  // the prefix keeps 3 characters
    EXPECT_EQ(file.filename().string().size(), 11u);
    EXPECT_EQ(path->Right(4), ".TMP");
    EXPECT_EQ(path->Exists(), 1);
  }
}

// Refuses to create files, as a folder without write permission would.
class RefusingFileSystem : public platform::ForwardingFileSystem {
 public:
  RefusingFileSystem() : ForwardingFileSystem(platform::FileSystem::Default()) {}
  int OpenFile(const std::string& path, int flags, int mode) override {
    if (flags & O_CREAT) return -EACCES;
    return ForwardingFileSystem::OpenFile(path, flags, mode);
  }
};

TEST_F(PathSpecPlatformTest, MakeTempThatCannotCreateLeavesThePathAlone) {
  RefusingFileSystem refusing;
  platform::FileSystem::SetDefault(&refusing);
  CPathSpec path(R"(D:\kept)");
  int made = path.MakeTemp("tav");
  platform::FileSystem::SetDefault(nullptr);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(path, R"(D:\kept)");
  EXPECT_TRUE(std::filesystem::is_empty(root_.File("tmp")));

  EXPECT_EQ(path.MakeTemp("a/b"), 0);  // a prefix never names a folder
  EXPECT_EQ(path, R"(D:\kept)");
}

// The folder of the running test program, as a host path with a trailing "/".
std::string ProgramFolder() {
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  return program.parent_path().string() + "/";
}

TEST_F(PathSpecPlatformTest, ResourcePathLiesBesideTheProgram) {
  // Drive D holds a temporary folder only: the program lies on no configured drive.
  CPathSpec store(9000);
  EXPECT_EQ(store.Right(12), "DESKTOPS.TAV") << store.c_str();
  std::string host_path;
  ASSERT_TRUE(platform::ToHostPath(store.c_str(), &host_path)) << store.c_str();
  EXPECT_EQ(host_path, ProgramFolder() + "DESKTOPS.TAV") << store.c_str();

  EXPECT_TRUE(CPathSpec(8999u).IsEmpty());
}

TEST(PathSpecResourceTest, ResourcePathOnTheDriveThatHoldsTheProgram) {
  test::TempDir root;
  platform::Settings::SetRoot(root.path());  // no drive table: drive C is the host's root
  CPathSpec store(9000);
  std::string host_path;
  bool mapped = platform::ToHostPath(store.c_str(), &host_path);
  platform::Settings::SetRoot("");
  EXPECT_EQ(store.Left(3), R"(C:\)");
  EXPECT_EQ(store.Right(13), R"(\DESKTOPS.TAV)" + std::string());
  ASSERT_TRUE(mapped) << store.c_str();
  EXPECT_EQ(host_path, ProgramFolder() + "DESKTOPS.TAV");
}

}  // namespace

// A native absolute path splits and joins at "/" as a host path does, so that a file derived from
// it (the change marker beside a store, a file beside the program) stays in the same folder even
// when a folder name holds a dot.
TEST(PathSpecNativeTest, NativePathsSplitAndJoinAtSlashes) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"/tmp/a.b/store", "/tmp/a.b/", "store", ""},
      {"/srv/tav/DESKTOPS.TAV", "/srv/tav/", "DESKTOPS", ".TAV"},
      {"/usr/bin/env", "/usr/bin/", "env", ""},
      {"/", "/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CString drive, dir, name, ext;
    CPathSpec(c.path).SplitPathSpec(drive, dir, name, ext);
    EXPECT_EQ(drive, "");
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ext, c.ext);
  }

  CPathSpec store("/tmp/a.b/store");
  store.SetExtension(".SEM");
  EXPECT_EQ(store, "/tmp/a.b/store.SEM");

  CPathSpec folder("/srv/tav");
  folder.Append("x.exe");
  EXPECT_EQ(folder, "/srv/tav/x.exe");
  CPathSpec trailing("/srv/tav");
  trailing.AddTrail();
  EXPECT_EQ(trailing, "/srv/tav/");
  trailing.ClearTrail();
  EXPECT_EQ(trailing, "/srv/tav");
  CPathSpec relative("file.txt");
  relative.Prepend("/srv");
  EXPECT_EQ(relative, "/srv/file.txt");

  // In the desktop grammar "/" stays an ordinary character.
  CString drive, dir, name, ext;
  CPathSpec("D:\\a/b.c\\d").SplitPathSpec(drive, dir, name, ext);
  EXPECT_EQ(dir, "\\a/b.c\\");
  EXPECT_EQ(name, "d");
}
