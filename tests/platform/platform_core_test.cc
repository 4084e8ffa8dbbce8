// The framework pieces the rest of the library stands on: strings, lists, class descriptors,
// files through drive mappings, and profile (INI) files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "support/temp_dir.h"
#include "tavobj/platform/cstring.h"
#include "tavobj/platform/file.h"
#include "tavobj/platform/object.h"
#include "tavobj/platform/object_list.h"

namespace {

// ---------------------------------------------------------------------------------------------
// CString

TEST(CStringTest, LeftMidRightClampToTheText) {
  const CString text("abcdef");
  struct Case {
    const char* what;
    CString result;
    const char* expected;
  };
  const Case cases[] = {
      {"Left(3)", text.Left(3), "abc"},
      {"Left(0)", text.Left(0), ""},
      {"Left(-1)", text.Left(-1), ""},
      {"Left(99)", text.Left(99), "abcdef"},
      {"Right(2)", text.Right(2), "ef"},
      {"Right(-4)", text.Right(-4), ""},
      {"Right(99)", text.Right(99), "abcdef"},
      {"Mid(2)", text.Mid(2), "cdef"},
      {"Mid(6)", text.Mid(6), ""},
      {"Mid(99)", text.Mid(99), ""},
      {"Mid(-3)", text.Mid(-3), "abcdef"},
      {"Mid(1, 2)", text.Mid(1, 2), "bc"},
      {"Mid(4, 99)", text.Mid(4, 99), "ef"},
      {"Mid(-2, 3)", text.Mid(-2, 3), "abc"},
      {"Mid(2, -1)", text.Mid(2, -1), ""},
      {"Mid(99, 2)", text.Mid(99, 2), ""},
      {"empty Left", CString().Left(3), ""},
      {"empty Mid", CString().Mid(1, 1), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(text[6], '\0');
  EXPECT_EQ(text[-1], '\0');
}

TEST(CStringTest, Find) {
  const CString text("one two one");
  EXPECT_EQ(text.Find('o'), 0);
  EXPECT_EQ(text.Find('o', 1), 6);
  EXPECT_EQ(text.Find('x'), -1);
  EXPECT_EQ(text.Find('o', 99), -1);
  EXPECT_EQ(text.Find('o', -1), -1);
  EXPECT_EQ(text.Find("one", 1), 8);
  EXPECT_EQ(text.Find("ONE"), -1);
  EXPECT_EQ(text.Find(""), 0);
  EXPECT_EQ(text.Find("one", 11), -1);
  EXPECT_EQ(text.Find(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(text.ReverseFind('o'), 8);
  EXPECT_EQ(text.ReverseFind('z'), -1);
  EXPECT_EQ(text.FindOneOf("wt"), 4);
  EXPECT_EQ(text.FindOneOf(""), -1);
}

TEST(CStringTest, Format) {
  CString text("old");
  text.Format("%ld,%s", 42L, "Accessories");
  EXPECT_EQ(text, "42,Accessories");
  text.Format("%08X|%-4d|%.2f", 0xBEEFu, 7, 2.5);
  EXPECT_EQ(text, "0000BEEF|7   |2.50");
  // Longer than any fixed buffer: the result is never cut.
  const std::string long_argument(5000, 'z');
  text.Format("[%s]", long_argument.c_str());
  EXPECT_EQ(text.GetLength(), 5002);
  EXPECT_EQ(text.Right(2), "z]");
  text.Format("%s", "");
  EXPECT_TRUE(text.IsEmpty());
}

TEST(CStringTest, GetBufferAndReleaseBuffer) {
  CString text("seed");
  char* buffer = text.GetBuffer(260);
  EXPECT_EQ(std::string(buffer, 4), "seed");
  std::strcpy(buffer, "C:\\Program Files");
  text.ReleaseBuffer();
  EXPECT_EQ(text, "C:\\Program Files");
  EXPECT_EQ(text.GetLength(), 16);

  buffer = text.GetBuffer(0);  // never smaller than the text
  buffer[0] = 'D';
  text.ReleaseBuffer(2);
  EXPECT_EQ(text, "D:");

  buffer = text.GetBufferSetLength(3);
  buffer[2] = '\\';
  text.ReleaseBuffer(99);  // longer than the buffer: the buffer's length stands
  EXPECT_EQ(text, "D:\\");
}

TEST(CStringTest, CompareNoCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"Program Files", "PROGRAM FILES", 0},
      {"abc", "abd", -1},
      {"B", "a", 1},
      {"a", "B", -1},
      {"", "", 0},
      {"", "a", -1},
      {"ab", "a", 1},
      {"[", "a", -1},
      {"\xE9", "e", 1},
  };
  for (const Case& c : cases) {
    int result = CString(c.a).CompareNoCase(c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_GT(CString("abc").CompareNoCase(nullptr), 0);
  EXPECT_LT(CString("ABC").Compare("abc"), 0);
}

TEST(CStringTest, EditsThatCallersChain) {
  CString text("  a.b.a  ");
  text.Trim();
  EXPECT_EQ(text, "a.b.a");
  EXPECT_EQ(text.Replace("a", "aa"), 2);  // the replacement is not searched again
  EXPECT_EQ(text, "aa.b.aa");
  EXPECT_EQ(text.Remove('.'), 2);
  text.Insert(99, "!");
  text.Delete(0, 99);
  EXPECT_TRUE(text.IsEmpty());
  text = "Mixed Case";
  text.MakeUpper();
  EXPECT_EQ(text, "MIXED CASE");
  text.MakeLower();
  EXPECT_EQ(text, "mixed case");
}

// ---------------------------------------------------------------------------------------------
// Object lists

std::vector<std::string> Walk(const CStringList& list) {
  std::vector<std::string> values;
  for (POSITION position = list.GetHeadPosition(); position;) values.push_back(list.GetNext(position).str());
  return values;
}

std::vector<std::string> WalkBackwards(const CStringList& list) {
  std::vector<std::string> values;
  for (POSITION position = list.GetTailPosition(); position;) values.push_back(list.GetPrev(position).str());
  return values;
}

TEST(ObjectListTest, WalkInsertAndRemoveByPosition) {
  CStringList list;
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail("b");
  list.AddTail("c");
  list.AddHead("a");
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(WalkBackwards(list), (std::vector<std::string>{"c", "b", "a"}));

  POSITION b = list.Find("b");
  ASSERT_NE(b, nullptr);
  list.InsertAfter(b, "b2");
  list.InsertBefore(b, "a2");
  list.InsertBefore(nullptr, "first");
  list.InsertAfter(nullptr, "last");
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"first", "a", "a2", "b", "b2", "c", "last"}));
  EXPECT_EQ(list.GetAt(b), "b");  // positions stay valid across insertions
  EXPECT_EQ(list.Find("b", b), nullptr);
  EXPECT_EQ(list.Find("missing"), nullptr);
  EXPECT_EQ(list.GetAt(list.FindIndex(6)), "last");
  EXPECT_EQ(list.FindIndex(7), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);

  // Removing while walking: step past an element before removing it.
  for (POSITION position = list.GetHeadPosition(); position;) {
    POSITION current = position;
    if (list.GetNext(position).GetLength() == 2) list.RemoveAt(current);
  }
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"first", "a", "b", "c", "last"}));
  list.SetAt(list.Find("b"), "B");
  EXPECT_EQ(list.RemoveHead(), "first");
  EXPECT_EQ(list.RemoveTail(), "last");
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"a", "B", "c"}));
  EXPECT_EQ(WalkBackwards(list), (std::vector<std::string>{"c", "B", "a"}));
  EXPECT_EQ(list.GetCount(), 3);

  CStringList copy(list);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  EXPECT_EQ(Walk(copy), (std::vector<std::string>{"a", "B", "c"}));
}

TEST(ObjectListTest, HoldsPointersWithoutOwningThem) {
  CStringList first, second;
  CObList list;
  list.AddTail(&first);
  list.AddTail(nullptr);
  list.AddTail(&second);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.Find(&second), list.GetTailPosition());
  EXPECT_EQ(list.Find(nullptr), list.FindIndex(1));
  list.RemoveAt(list.FindIndex(1));
  EXPECT_EQ(list.GetHead(), &first);
  EXPECT_EQ(list.GetTail(), &second);
  list.RemoveAll();  // the objects themselves live on
  first.AddTail("still here");
  EXPECT_EQ(first.GetCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Class descriptors

class CCoreShape : public CObject {
  DECLARE_DYNCREATE(CCoreShape)
};
IMPLEMENT_DYNCREATE(CCoreShape, CObject)

class CCoreCircle : public CCoreShape {
  DECLARE_SERIAL(CCoreCircle)
};
IMPLEMENT_SERIAL(CCoreCircle, CCoreShape, 3)

class CCoreOnlyDynamic : public CObject {
  DECLARE_DYNAMIC(CCoreOnlyDynamic)
};
IMPLEMENT_DYNAMIC(CCoreOnlyDynamic, CObject)

TEST(RuntimeClassTest, FindsAndCreatesRegisteredClassesByName) {
  const CRuntimeClass* circle_class = CRuntimeClass::FromName("CCoreCircle");
  ASSERT_EQ(circle_class, RUNTIME_CLASS(CCoreCircle));
  EXPECT_STREQ(circle_class->m_lpszClassName, "CCoreCircle");
  EXPECT_EQ(circle_class->m_wSchema, 3u);
  EXPECT_EQ(circle_class->m_nObjectSize, static_cast<int>(sizeof(CCoreCircle)));
  EXPECT_EQ(circle_class->m_pBaseClass, RUNTIME_CLASS(CCoreShape));
  EXPECT_TRUE(circle_class->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(RUNTIME_CLASS(CCoreShape)->IsDerivedFrom(circle_class));

  std::unique_ptr<CObject> circle(CRuntimeClass::CreateObject("CCoreCircle"));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->GetRuntimeClass(), RUNTIME_CLASS(CCoreCircle));
  EXPECT_TRUE(circle->IsKindOf(RUNTIME_CLASS(CCoreShape)));
  EXPECT_TRUE(circle->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(circle->IsKindOf(RUNTIME_CLASS(CObList)));
  EXPECT_FALSE(circle->IsKindOf(nullptr));
  EXPECT_TRUE(circle->IsSerializable());

  std::unique_ptr<CObject> shape(RUNTIME_CLASS(CCoreShape)->CreateObject());
  ASSERT_NE(shape, nullptr);
  EXPECT_FALSE(shape->IsKindOf(RUNTIME_CLASS(CCoreCircle)));
  EXPECT_FALSE(shape->IsSerializable());

  std::unique_ptr<CObject> list(CRuntimeClass::CreateObject("CObList"));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsKindOf(RUNTIME_CLASS(CObList)));
  EXPECT_NE(CRuntimeClass::FromName("CStringList"), nullptr);
}

TEST(RuntimeClassTest, ClassesWithoutAFactoryOrNameAreNotFound) {
  EXPECT_EQ(CRuntimeClass::FromName("CCoreOnlyDynamic"), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CCoreOnlyDynamic)->CreateObject(), nullptr);
  CCoreOnlyDynamic only;
  EXPECT_TRUE(only.IsKindOf(RUNTIME_CLASS(CCoreOnlyDynamic)));
  EXPECT_FALSE(only.IsSerializable());
  EXPECT_EQ(CRuntimeClass::FromName("CCmdTarget"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("ccorecircle"), nullptr);  // names are exact
  EXPECT_EQ(CRuntimeClass::FromName(""), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
  EXPECT_TRUE(RUNTIME_CLASS(CCmdTarget)->IsDerivedFrom(RUNTIME_CLASS(CObject)));
}

// ---------------------------------------------------------------------------------------------
// Files through drive mappings

// Drive D is a folder of the temporary root; drive F is the host's /dev.
class FileTest : public test::PlatformTest {
 protected:
  FileTest() {
    drive_d_ = root_.File("d");
    std::filesystem::create_directories(drive_d_ + "/Data");
    WritePlatformConfig("[Drives]\nD=" + drive_d_ + "\nF=/dev\n");
  }

  std::string drive_d_;
};

std::string ReadAll(CFile& file) {
  std::string content;
  char buffer[7];
  while (UINT got = file.Read(buffer, sizeof buffer)) content.append(buffer, got);
  return content;
}

TEST_F(FileTest, ReadWriteSeekAndLengthThroughADrive) {
  {
    CFile file(R"(D:\DATA\Notes.bin)", CFile::modeCreate | CFile::modeReadWrite);
    EXPECT_EQ(file.GetFilePath(), R"(D:\DATA\Notes.bin)");
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_EQ(file.GetLength(), 11u);
    EXPECT_EQ(file.Seek(6, CFile::begin), 6u);
    char word[5];
    EXPECT_EQ(file.Read(word, sizeof word), 5u);
    EXPECT_EQ(std::string(word, 5), "world");
    EXPECT_EQ(file.Read(word, sizeof word), 0u);  // at the end
    EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
    EXPECT_EQ(file.Seek(-6, CFile::current), 0u);
    EXPECT_EQ(file.SeekToEnd(), 11u);
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    try {
      file.Seek(-1, CFile::begin);
      ADD_FAILURE() << "seek before the start";
    } catch (const CFileException& error) {
      EXPECT_EQ(error.m_cause, CFileException::badSeek);
    }
    file.Close();
    EXPECT_FALSE(file.IsOpen());
  }
  // The folder was matched without regard to case; the file kept the name it was given.
  EXPECT_EQ(test::TempDir::ReadFile(drive_d_ + "/Data/Notes.bin"), "hello");

  CFile reader(R"(d:\data\NOTES.BIN)", CFile::modeRead);
  EXPECT_EQ(ReadAll(reader), "hello");
  EXPECT_THROW(reader.Write("x", 1), CFileException);
  reader.Close();

  // Creating without truncation keeps the content; plain creation empties the file.
  CFile keep(R"(D:\Data\Notes.bin)", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
  EXPECT_EQ(keep.GetLength(), 5u);
  keep.Close();
  CFile emptied(R"(D:\Data\Notes.bin)", CFile::modeCreate | CFile::modeWrite);
  EXPECT_EQ(emptied.GetLength(), 0u);
}

TEST_F(FileTest, OpenFailuresThrowWithTheirCause) {
  struct Case {
    const char* path;
    UINT flags;
    int cause;
  };
  const Case cases[] = {
      {R"(D:\Data\missing.bin)", CFile::modeRead, CFileException::fileNotFound},
      {R"(D:\NoFolder\new.bin)", CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
      {R"(Q:\anything.bin)", CFile::modeRead, CFileException::badPath},
      {R"(\\NOSERVER\share\x.bin)", CFile::modeRead, CFileException::badPath},
      {R"(D:\..\platform.ini)", CFile::modeRead, CFileException::badPath},
      {R"(D:\Data)", CFile::modeRead, CFileException::accessDenied},
      {"", CFile::modeRead, CFileException::badPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      CFile file(c.path, c.flags);
      ADD_FAILURE() << "opened";
    } catch (const CFileException& error) {
      EXPECT_EQ(error.m_cause, c.cause);
      EXPECT_EQ(error.m_strFileName, c.path);
    }
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(c.path, c.flags, &error));
    EXPECT_EQ(error.m_cause, c.cause);
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST_F(FileTest, AFullDiskThrowsDiskFull) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CFile file(R"(F:\full)", CFile::modeWrite);
  const std::vector<char> block(4096, 'x');
  try {
    file.Write(block.data(), static_cast<UINT>(block.size()));
    ADD_FAILURE() << "a write to a full disk succeeded";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.m_cause, CFileException::diskFull);
    EXPECT_EQ(error.m_strFileName, R"(F:\full)");
  }
}

TEST_F(FileTest, RemoveAndRenameThroughADrive) {
  root_.WriteFile("d/Data/old.txt", "content");
  CFile::Rename(R"(D:\data\OLD.TXT)", R"(D:\Data\new.txt)");
  EXPECT_EQ(test::TempDir::ReadFile(drive_d_ + "/Data/new.txt"), "content");
  EXPECT_FALSE(std::filesystem::exists(drive_d_ + "/Data/old.txt"));
  CFile::Remove(R"(D:\DATA\NEW.TXT)");
  EXPECT_FALSE(std::filesystem::exists(drive_d_ + "/Data/new.txt"));
  try {
    CFile::Remove(R"(D:\Data\new.txt)");
    ADD_FAILURE() << "removed a missing file";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  }
}

TEST(MemFileTest, GrowsAsWrittenAndReadsBack) {
  CMemFile file;
  file.Write("abc", 3);
  file.Seek(5, CFile::begin);
  file.Write("z", 1);
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_EQ(file.GetData(), (std::vector<BYTE>{'a', 'b', 'c', 0, 0, 'z'}));
  file.SeekToBegin();
  char buffer[10];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_THROW(file.Seek(-7, CFile::current), CFileException);
  file.SetLength(2);
  EXPECT_EQ(file.GetPosition(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Profile (INI) files

TEST(IniFileTest, ParseAndSerializeKeepCommentsAndOrder) {
  const std::string text =
      "; written by hand\r\n"
      "\r\n"
      "[Directories]\r\n"
      "; where the agents live\r\n"
      "LocalAgentsDir = C:\\Agents \r\n"
      "Command=run=now\r\n"
      "[TAV Meter]\r\n"
      "not a key line\r\n"
      "=no key\r\n"
      "[unterminated\r\n"
      "Program=C:\\meter.exe\r\n";
  platform::IniFile ini;
  ini.Parse(text);
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Directories", "TAV Meter"}));
  ASSERT_NE(ini.Get("directories", "LOCALAGENTSDIR"), nullptr);
  EXPECT_EQ(*ini.Get("directories", "LOCALAGENTSDIR"), "C:\\Agents");
  EXPECT_EQ(*ini.Get("Directories", "command"), "run=now");
  EXPECT_EQ(ini.Get("Directories", "Program"), nullptr);
  ASSERT_NE(ini.Get("tav meter", "program"), nullptr);
  EXPECT_EQ(*ini.Get("tav meter", "program"), "C:\\meter.exe");
  EXPECT_EQ(ini.Keys("TAV METER"), (std::vector<std::string>{"Program"}));
  EXPECT_EQ(ini.Get("Missing", "key"), nullptr);

  const std::string expected =
      "; written by hand\n"
      "\n"
      "[Directories]\n"
      "; where the agents live\n"
      "LocalAgentsDir=C:\\Agents\n"
      "Command=run=now\n"
      "[TAV Meter]\n"
      "not a key line\n"
      "=no key\n"
      "[unterminated\n"
      "Program=C:\\meter.exe\n";
  EXPECT_EQ(ini.Serialize(), expected);
  platform::IniFile again;
  again.Parse(ini.Serialize());
  EXPECT_EQ(again.Serialize(), expected);
}

TEST(IniFileTest, SetAndRemoveCompareNamesWithoutCase) {
  platform::IniFile ini;
  ini.Parse("[Drives]\n; comment\nC=/srv/c\nD=/srv/d\n[Other]\nx=1\n");
  ini.Set("DRIVES", "c", "/srv/new");
  ini.Set("drives", "E", "/srv/e");
  ini.Set("New Section", "k", "v");
  ini.Remove("drives", "D");
  ini.Remove("OTHER", "");
  EXPECT_EQ(ini.Serialize(), "[Drives]\n; comment\nC=/srv/new\nE=/srv/e\n[New Section]\nk=v\n");
  ini.Remove("Missing", "x");
  ini.Remove("Drives", "missing");
  EXPECT_EQ(ini.Keys("Drives"), (std::vector<std::string>{"C", "E"}));
}

TEST(IniFileTest, ProfileCallsOverAHostFile) {
  test::TempDir folder;
  const std::string path = folder.File("suite.ini");
  char buffer[16];
  EXPECT_EQ(platform::GetPrivateProfileString("Directories", "LocalAgentsDir", "none", buffer, sizeof buffer, path),
            4u);
  EXPECT_STREQ(buffer, "none");

  ASSERT_TRUE(platform::WritePrivateProfileString("Directories", "LocalAgentsDir", "C:\\Agents", path));
  ASSERT_TRUE(platform::WritePrivateProfileString("Directories", "Other", "1", path));
  EXPECT_EQ(platform::GetPrivateProfileString("DIRECTORIES", "localagentsdir", "", buffer, sizeof buffer, path), 9u);
  EXPECT_STREQ(buffer, "C:\\Agents");
  // A short buffer takes what fits.
  char small[4];
  EXPECT_EQ(platform::GetPrivateProfileString("Directories", "LocalAgentsDir", "", small, sizeof small, path), 3u);
  EXPECT_STREQ(small, "C:\\");

  ASSERT_TRUE(platform::WritePrivateProfileString("Directories", "Other", nullptr, path));
  EXPECT_EQ(test::TempDir::ReadFile(path), "[Directories]\nLocalAgentsDir=C:\\Agents\n");
  ASSERT_TRUE(platform::WritePrivateProfileString("Directories", nullptr, nullptr, path));
  EXPECT_EQ(test::TempDir::ReadFile(path), "");

  // A folder where the file should be cannot be read: the default answers, nothing is written.
  std::filesystem::create_directories(folder.File("folder.ini"));
  EXPECT_EQ(platform::GetPrivateProfileString("S", "k", "dflt", buffer, sizeof buffer, folder.File("folder.ini")), 4u);
  EXPECT_FALSE(platform::WritePrivateProfileString("S", "k", "v", folder.File("folder.ini")));
  platform::IniFile ini;
  EXPECT_FALSE(ini.Load(folder.File("folder.ini")));
  EXPECT_TRUE(ini.Load(folder.File("missing.ini")));
  EXPECT_TRUE(ini.Sections().empty());
}

}  // namespace
