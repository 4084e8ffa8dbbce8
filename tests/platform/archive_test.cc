#include "tavobj/platform/archive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tavobj/platform/object_list.h"

namespace {

// A small tree node: a number, a name and the children it owns. Live instances are counted so
// that a test sees directly whether a failed load left any behind.
class CArchiveSample : public CObject {
  DECLARE_SERIAL(CArchiveSample)
 public:
  CArchiveSample() { ++live; }
  CArchiveSample(LONG number, const char* name) : m_Number(number), m_Name(name) { ++live; }
  ~CArchiveSample() override {
    while (!m_Children.IsEmpty()) delete m_Children.RemoveHead();
    --live;
  }

  void Serialize(CArchive& archive) override {
    if (archive.IsStoring()) {
      archive << m_Number << m_Name;
    } else {
      archive >> m_Number >> m_Name;
    }
    m_Children.Serialize(archive);
  }

  CArchiveSample* AddChild(CArchiveSample* child) {
    m_Children.AddTail(child);
    return child;
  }

  static int live;
  LONG m_Number = 0;
  CString m_Name;
  CObList m_Children;
};
int CArchiveSample::live = 0;
IMPLEMENT_SERIAL(CArchiveSample, CObject, 1)

// A derived class with a schema of its own and a member of another type.
class CArchiveLeaf : public CArchiveSample {
  DECLARE_SERIAL(CArchiveLeaf)
 public:
  CArchiveLeaf() = default;
  CArchiveLeaf(LONG number, const char* name, GUID id) : CArchiveSample(number, name), m_Id(id) {}

  void Serialize(CArchive& archive) override {
    CArchiveSample::Serialize(archive);
    if (archive.IsStoring()) {
      archive << m_Id;
    } else {
      archive >> m_Id;
    }
  }

  GUID m_Id = GUID_NULL;
};
IMPLEMENT_SERIAL(CArchiveLeaf, CArchiveSample, 2)

constexpr GUID kSampleGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// Frees the objects of a list that owns them.
struct OwnedList {
  CObList list;
  ~OwnedList() {
    while (!list.IsEmpty()) delete list.RemoveHead();
  }
};

std::unique_ptr<CArchiveSample> SampleTree() {
  auto root = std::make_unique<CArchiveSample>(1, "root");
  root->AddChild(new CArchiveSample(2, "first child"));
  CArchiveSample* leaf = root->AddChild(new CArchiveLeaf(3, "leaf", kSampleGuid));
  leaf->AddChild(new CArchiveSample(4, ""));
  return root;
}

// Writes with `write` into memory and returns the bytes.
std::vector<BYTE> Store(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  CArchive archive(&file, CArchive::store);
  write(archive);
  archive.Close();
  return file.GetData();
}

// Reads `bytes` with `read`; the archive exception's cause, or -1 when nothing was thrown.
int LoadCause(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& read) {
  CMemFile file(bytes);
  CArchive archive(&file, CArchive::load);
  try {
    read(archive);
  } catch (const CArchiveException& error) {
    return error.m_cause;
  }
  return -1;
}

// What a whole mixed archive holds.
struct Contents {
  BYTE byte_value = 0;
  WORD word_value = 0;
  DWORD dword_value = 0;
  LONG long_value = 0;
  float float_value = 0;
  double double_value = 0;
  std::vector<std::string> texts;
  GUID guid = GUID_NULL;
  std::unique_ptr<CObject> tree;
  std::unique_ptr<CObject> null_object;
  OwnedList objects;
  CStringList strings;
};

const char* const kTexts[] = {"", "hello", "high bytes \xE9\xFF\x80", "line\r\nbreak"};

void WriteMixed(CArchive& archive) {
  archive << static_cast<BYTE>(0xAB) << static_cast<WORD>(0xBEEF) << static_cast<DWORD>(0xDEADBEEF)
          << static_cast<LONG>(-123456) << 3.25f << -1.0e300;
  for (const char* text : kTexts) archive << CString(text);
  archive << kSampleGuid;
  std::unique_ptr<CArchiveSample> tree = SampleTree();
  archive << tree.get();
  archive << static_cast<const CObject*>(nullptr);

  OwnedList objects;
  objects.list.AddTail(new CArchiveLeaf(10, "in list", GUID_NULL));
  objects.list.AddTail(nullptr);
  objects.list.AddTail(new CArchiveSample(11, "plain"));
  objects.list.Serialize(archive);

  CStringList strings;
  for (const char* text : {"a", "", "c"}) strings.AddTail(text);
  strings.Serialize(archive);
}

void ReadMixed(CArchive& archive, Contents* contents) {
  archive >> contents->byte_value >> contents->word_value >> contents->dword_value >> contents->long_value >>
      contents->float_value >> contents->double_value;
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    CString text;
    archive >> text;
    contents->texts.push_back(text.str());
  }
  archive >> contents->guid;
  contents->tree.reset(archive.ReadObject(RUNTIME_CLASS(CArchiveSample)));
  contents->null_object.reset(archive.ReadObject(nullptr));
  contents->objects.list.Serialize(archive);
  contents->strings.Serialize(archive);
}

void ExpectMixedContents(const Contents& contents) {
  EXPECT_EQ(contents.byte_value, 0xAB);
  EXPECT_EQ(contents.word_value, 0xBEEF);
  EXPECT_EQ(contents.dword_value, 0xDEADBEEFu);
  EXPECT_EQ(contents.long_value, -123456);
  EXPECT_EQ(contents.float_value, 3.25f);
  EXPECT_EQ(contents.double_value, -1.0e300);
  EXPECT_EQ(contents.texts, std::vector<std::string>(std::begin(kTexts), std::end(kTexts)));
  EXPECT_TRUE(contents.guid == kSampleGuid);
  EXPECT_EQ(contents.null_object, nullptr);

  // The tree comes back with its classes and shape.
  ASSERT_NE(contents.tree, nullptr);
  auto* root = dynamic_cast<CArchiveSample*>(contents.tree.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetRuntimeClass(), RUNTIME_CLASS(CArchiveSample));
  EXPECT_EQ(root->m_Number, 1);
  EXPECT_EQ(root->m_Name, "root");
  ASSERT_EQ(root->m_Children.GetCount(), 2);
  auto* first = static_cast<CArchiveSample*>(root->m_Children.GetHead());
  EXPECT_EQ(first->GetRuntimeClass(), RUNTIME_CLASS(CArchiveSample));
  EXPECT_EQ(first->m_Name, "first child");
  CObject* second = root->m_Children.GetTail();
  ASSERT_TRUE(second->IsKindOf(RUNTIME_CLASS(CArchiveLeaf)));
  auto* leaf = static_cast<CArchiveLeaf*>(second);
  EXPECT_EQ(leaf->m_Number, 3);
  EXPECT_TRUE(leaf->m_Id == kSampleGuid);
  ASSERT_EQ(leaf->m_Children.GetCount(), 1);
  EXPECT_EQ(static_cast<CArchiveSample*>(leaf->m_Children.GetHead())->m_Number, 4);

  // The object list keeps order, classes and its null.
  ASSERT_EQ(contents.objects.list.GetCount(), 3);
  POSITION position = contents.objects.list.GetHeadPosition();
  CObject* in_list = contents.objects.list.GetNext(position);
  ASSERT_TRUE(in_list->IsKindOf(RUNTIME_CLASS(CArchiveLeaf)));
  EXPECT_EQ(static_cast<CArchiveLeaf*>(in_list)->m_Name, "in list");
  EXPECT_EQ(contents.objects.list.GetNext(position), nullptr);
  CObject* plain = contents.objects.list.GetNext(position);
  EXPECT_EQ(plain->GetRuntimeClass(), RUNTIME_CLASS(CArchiveSample));
  EXPECT_EQ(static_cast<CArchiveSample*>(plain)->m_Number, 11);

  ASSERT_EQ(contents.strings.GetCount(), 3);
  EXPECT_EQ(contents.strings.GetHead(), "a");
  EXPECT_EQ(contents.strings.GetAt(contents.strings.FindIndex(1)), "");
  EXPECT_EQ(contents.strings.GetTail(), "c");
}

TEST(ArchiveTest, ReadsBackWhatWasWritten) {
  const std::vector<BYTE> bytes = Store(WriteMixed);
  EXPECT_EQ(CArchiveSample::live, 0);
  {
    Contents contents;
    EXPECT_EQ(LoadCause(bytes, [&](CArchive& archive) { ReadMixed(archive, &contents); }), -1);
    ExpectMixedContents(contents);
  }
  EXPECT_EQ(CArchiveSample::live, 0);
}

TEST(ArchiveTest, FloatSpecialValuesKeepTheirBits) {
  const float values[] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1e-45f, 3.4028235e38f};
  const std::vector<BYTE> bytes = Store([&](CArchive& archive) {
    for (float value : values) archive << value;
  });
  ASSERT_EQ(bytes.size(), std::size(values) * 4);
  EXPECT_EQ(LoadCause(bytes,
                      [&](CArchive& archive) {
                        for (float expected : values) {
                          float value = 1.0f;
                          archive >> value;
                          EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << expected;
                        }
                      }),
            -1);
}

TEST(ArchiveTest, ByteLayoutIsLittleEndianWithLengthPrefixedStrings) {
  const std::vector<BYTE> bytes = Store([](CArchive& archive) {
    archive << static_cast<DWORD>(0x01020304) << static_cast<WORD>(0x0506) << CString("ab");
    archive << static_cast<const CObject*>(nullptr);
  });
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x02, 0, 0, 0, 'a', 'b', 0, 0}));
}

TEST(ArchiveTest, LongStringsAndObjectListsWrittenAsObjects) {
  const std::string long_text(200000, 'x');
  const std::vector<BYTE> bytes = Store([&](CArchive& archive) {
    archive << CString(long_text);
    OwnedList list;
    for (int i = 0; i < 300; ++i) list.list.AddTail(new CArchiveSample(i, "item"));
    archive << &list.list;
  });
  EXPECT_EQ(LoadCause(bytes,
                      [&](CArchive& archive) {
                        CString text;
                        archive >> text;
                        EXPECT_EQ(text.str(), long_text);
                        std::unique_ptr<CObject> object(archive.ReadObject(RUNTIME_CLASS(CObList)));
                        ASSERT_NE(object, nullptr);
                        OwnedList owner;
                        owner.list.AddTail(*static_cast<CObList*>(object.get()));
                        EXPECT_EQ(owner.list.GetCount(), 300);
                        EXPECT_EQ(static_cast<CArchiveSample*>(owner.list.GetTail())->m_Number, 299);
                      }),
            -1);
  EXPECT_EQ(CArchiveSample::live, 0);
}

TEST(ArchiveTest, EveryTruncationThrowsAndLeavesNothingBehind) {
  const std::vector<BYTE> bytes = Store(WriteMixed);
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    const std::vector<BYTE> prefix(bytes.begin(), bytes.begin() + static_cast<long>(length));
    int cause = LoadCause(prefix, [](CArchive& archive) {
      Contents contents;
      ReadMixed(archive, &contents);
    });
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    ASSERT_EQ(CArchiveSample::live, 0);
  }
}

// Byte offsets of the first object of SampleTree() as Store writes it: the tag, the schema, the
// name length and the name.
constexpr size_t kTagOffset = 0;
constexpr size_t kSchemaOffset = 2;
constexpr size_t kNameLengthOffset = 4;
constexpr size_t kNameOffset = 6;
constexpr size_t kClassNameLength = sizeof("CArchiveSample") - 1;
constexpr size_t kRootNameLengthOffset = kNameOffset + kClassNameLength + 4;  // after m_Number

void PutWord(std::vector<BYTE>* bytes, size_t offset, WORD value) {
  (*bytes)[offset] = static_cast<BYTE>(value);
  (*bytes)[offset + 1] = static_cast<BYTE>(value >> 8);
}

void PutDword(std::vector<BYTE>* bytes, size_t offset, DWORD value) {
  PutWord(bytes, offset, static_cast<WORD>(value));
  PutWord(bytes, offset + 2, static_cast<WORD>(value >> 16));
}

TEST(ArchiveTest, MalformedObjectsThrowAndLeaveNothingBehind) {
  const std::vector<BYTE> valid = Store([](CArchive& archive) { archive << SampleTree().get(); });
  ASSERT_EQ(std::string(valid.begin() + kNameOffset, valid.begin() + kNameOffset + kClassNameLength), "CArchiveSample");

  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>*)> damage;
    int cause;
  };
  const Case cases[] = {
      {"intact", [](std::vector<BYTE>*) {}, -1},
      {"unknown class", [](std::vector<BYTE>* b) { (*b)[kNameOffset + 1] = 'X'; }, CArchiveException::badClass},
      {"wrong schema", [](std::vector<BYTE>* b) { PutWord(b, kSchemaOffset, 2); }, CArchiveException::badSchema},
      {"empty class name", [](std::vector<BYTE>* b) { PutWord(b, kNameLengthOffset, 0); }, CArchiveException::badClass},
      {"over-long class name", [](std::vector<BYTE>* b) { PutWord(b, kNameLengthOffset, 0xFFFE); },
       CArchiveException::badClass},
      {"class index never defined", [](std::vector<BYTE>* b) { PutWord(b, kTagOffset, 0x8003); },
       CArchiveException::badIndex},
      {"class index zero", [](std::vector<BYTE>* b) { PutWord(b, kTagOffset, 0x8000); }, CArchiveException::badIndex},
      {"tag without the class flag", [](std::vector<BYTE>* b) { PutWord(b, kTagOffset, 0x0001); },
       CArchiveException::badIndex},
      {"huge string length", [](std::vector<BYTE>* b) { PutDword(b, kRootNameLengthOffset, 0xFFFFFFF0u); },
       CArchiveException::endOfFile},
      {"string length past the end", [](std::vector<BYTE>* b) { PutDword(b, kRootNameLengthOffset, 0x10000); },
       CArchiveException::endOfFile},
      {"huge child count", [](std::vector<BYTE>* b) { PutDword(b, kRootNameLengthOffset + 4 + 4, 0xFFFFFFFFu); },
       CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = valid;
    c.damage(&bytes);
    int cause = LoadCause(bytes, [](CArchive& archive) {
      std::unique_ptr<CObject> object(archive.ReadObject(RUNTIME_CLASS(CArchiveSample)));
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(static_cast<CArchiveSample*>(object.get())->m_Children.GetCount(), 2);
    });
    EXPECT_EQ(cause, c.cause);
    EXPECT_EQ(CArchiveSample::live, 0);
  }
}

TEST(ArchiveTest, AnObjectOfAnotherClassThanExpectedIsRefused) {
  const std::vector<BYTE> bytes = Store([](CArchive& archive) { archive << SampleTree().get(); });
  EXPECT_EQ(LoadCause(bytes, [](CArchive& archive) { delete archive.ReadObject(RUNTIME_CLASS(CStringList)); }),
            CArchiveException::badClass);
  EXPECT_EQ(LoadCause(bytes, [](CArchive& archive) { delete archive.ReadObject(RUNTIME_CLASS(CArchiveLeaf)); }),
            CArchiveException::badClass);
  EXPECT_EQ(LoadCause(bytes, [](CArchive& archive) { delete archive.ReadObject(RUNTIME_CLASS(CObject)); }), -1);
  EXPECT_EQ(CArchiveSample::live, 0);
}

TEST(ArchiveTest, AClassNameWithAnEmbeddedNulIsRefused) {
  // A class tag whose name is a registered class name followed by a NUL and more bytes.
  const std::string name("CObList\0junk", 12);
  std::vector<BYTE> bytes = {0xFF, 0xFF, 0x01, 0x00, static_cast<BYTE>(name.size()), 0x00};
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.insert(bytes.end(), {0, 0, 0, 0});  // an empty list
  EXPECT_EQ(LoadCause(bytes, [](CArchive& archive) { delete archive.ReadObject(nullptr); }),
            CArchiveException::badClass);
}

TEST(ArchiveTest, AStringWithAnEmbeddedNulIsRefused) {
  const std::vector<BYTE> bytes = {3, 0, 0, 0, 'a', 0, 'b'};
  EXPECT_EQ(LoadCause(bytes,
                      [](CArchive& archive) {
                        CString text;
                        archive >> text;
                      }),
            CArchiveException::genericException);
}

TEST(ArchiveTest, DeeplyNestedObjectsFailCleanly) {
  // Each level is one object holding the next as its only child: a crafted archive of a few
  // megabytes must not exhaust the stack while it is read.
  constexpr int kLevels = 200000;
  // The class tag of the first object, as the archive writes it.
  const std::vector<BYTE> single = Store([](CArchive& archive) { archive << SampleTree().get(); });
  std::vector<BYTE> bytes(single.begin(), single.begin() + static_cast<long>(kNameOffset + kClassNameLength));
  // Each object: number 7, an empty name, one child; every object after the first names its class
  // by index 1.
  const BYTE body[] = {7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  bytes.insert(bytes.end(), std::begin(body), std::end(body));
  for (int i = 1; i < kLevels; ++i) {
    bytes.insert(bytes.end(), {0x01, 0x80});
    bytes.insert(bytes.end(), std::begin(body), std::end(body));
  }
  int cause = LoadCause(bytes, [](CArchive& archive) { delete archive.ReadObject(nullptr); });
  EXPECT_EQ(cause, CArchiveException::genericException);
  EXPECT_EQ(CArchiveSample::live, 0);
}

// A chain of `depth` objects, each the only child of the one before.
std::unique_ptr<CArchiveSample> Chain(int depth) {
  auto root = std::make_unique<CArchiveSample>(0, "");
  CArchiveSample* last = root.get();
  for (int i = 1; i < depth; ++i) last = last->AddChild(new CArchiveSample(i, ""));
  return root;
}

TEST(ArchiveTest, TreesAsDeepAsTheReaderAcceptsRoundTrip) {
  std::unique_ptr<CArchiveSample> deep = Chain(1000);
  const std::vector<BYTE> bytes = Store([&](CArchive& archive) { archive << deep.get(); });
  deep.reset();
  EXPECT_EQ(LoadCause(bytes,
                      [](CArchive& archive) {
                        std::unique_ptr<CObject> loaded(archive.ReadObject(RUNTIME_CLASS(CArchiveSample)));
                        EXPECT_EQ(CArchiveSample::live, 1000);
                      }),
            -1);

  // One level more would make an archive that cannot be read back: it is refused on writing.
  std::unique_ptr<CArchiveSample> deeper = Chain(1001);
  CMemFile file;
  CArchive archive(&file, CArchive::store);
  try {
    archive << deeper.get();
    ADD_FAILURE() << "an unreadable tree was written";
  } catch (const CArchiveException& error) {
    EXPECT_EQ(error.m_cause, CArchiveException::genericException);
  }
  deeper.reset();
  EXPECT_EQ(CArchiveSample::live, 0);
}

TEST(ArchiveTest, WrongDirectionAndUnserialisableObjectsThrow) {
  CMemFile file;
  CArchive storing(&file, CArchive::store);
  DWORD value = 0;
  EXPECT_THROW(storing >> value, CArchiveException);
  CCmdTarget not_serialisable;
  try {
    storing << &not_serialisable;
    ADD_FAILURE() << "an object without a factory was written";
  } catch (const CArchiveException& error) {
    EXPECT_EQ(error.m_cause, CArchiveException::badClass);
  }

  CMemFile source(std::vector<BYTE>{1, 2, 3, 4});
  CArchive loading(&source, CArchive::load);
  EXPECT_THROW(loading << value, CArchiveException);
  loading >> value;
  EXPECT_EQ(value, 0x04030201u);
}

// Many records of several sizes, with raw blocks larger than any buffer among them, so that
// values fall across the archive's buffer at many offsets. Each record's size in bytes is known.
constexpr int kRecords = 1500;
constexpr size_t kBlockSize = 9000;

std::string RecordText(int i) { return std::string(static_cast<size_t>(i % 61), static_cast<char>('a' + i % 26)); }
bool HasBlock(int i) { return i % 400 == 7; }
size_t RecordSize(int i) {
  return 4 + 4 + RecordText(i).size() + 2 + 16 + 8 + (HasBlock(i) ? kBlockSize : 0);
}

TEST(ArchiveTest, ValuesAcrossTheBufferReadBackWithTheBytesLeftKnownThroughout) {
  const std::vector<BYTE> bytes = Store([](CArchive& archive) {
    for (int i = 0; i < kRecords; ++i) {
      archive << static_cast<DWORD>(i) << CString(RecordText(i)) << static_cast<WORD>(i) << kSampleGuid
              << static_cast<double>(i) / 4;
      if (HasBlock(i)) archive.Write(std::vector<BYTE>(kBlockSize, static_cast<BYTE>(i)).data(), kBlockSize);
    }
  });
  size_t total = 0;
  for (int i = 0; i < kRecords; ++i) total += RecordSize(i);
  ASSERT_EQ(bytes.size(), total);

  EXPECT_EQ(LoadCause(bytes,
                      [&](CArchive& archive) {
                        size_t left = total;
                        for (int i = 0; i < kRecords; ++i) {
                          SCOPED_TRACE(i);
                          ASSERT_EQ(archive.GetBytesLeft(), left);
                          DWORD number = 0;
                          CString text;
                          WORD word = 0;
                          GUID guid = GUID_NULL;
                          double value = 0;
                          archive >> number >> text >> word >> guid >> value;
                          ASSERT_EQ(number, static_cast<DWORD>(i));
                          ASSERT_EQ(text.str(), RecordText(i));
                          ASSERT_EQ(word, static_cast<WORD>(i));
                          ASSERT_TRUE(guid == kSampleGuid);
                          ASSERT_EQ(value, static_cast<double>(i) / 4);
                          if (HasBlock(i)) {
                            std::vector<BYTE> block(kBlockSize);
                            archive.ReadExactly(block.data(), kBlockSize);
                            ASSERT_EQ(block, std::vector<BYTE>(kBlockSize, static_cast<BYTE>(i)));
                          }
                          left -= RecordSize(i);
                        }
                        EXPECT_EQ(archive.GetBytesLeft(), 0u);
                      }),
            -1);
}

TEST(ArchiveTest, StoredBytesReachTheFileAtFlushAndWhenTheArchiveGoes) {
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive << static_cast<DWORD>(0x01020304) << CString("ab");
    archive.Flush();
    EXPECT_EQ(file.GetData(), (std::vector<BYTE>{4, 3, 2, 1, 2, 0, 0, 0, 'a', 'b'}));
    archive << static_cast<WORD>(0x0506);
  }  // no Close: the destructor stores the rest
  EXPECT_EQ(file.GetData(), (std::vector<BYTE>{4, 3, 2, 1, 2, 0, 0, 0, 'a', 'b', 6, 5}));
}

TEST(ArchiveTest, ALoadLeavesTheFileJustAfterWhatItTook) {
  // Two archives and some raw bytes, one after another in one file.
  std::vector<BYTE> bytes = Store([](CArchive& archive) { archive << SampleTree().get(); });
  const size_t first_size = bytes.size();
  const std::vector<BYTE> second = Store([](CArchive& archive) { archive << static_cast<DWORD>(42); });
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});

  CMemFile file(bytes);
  {
    CArchive archive(&file, CArchive::load);
    std::unique_ptr<CObject> tree(archive.ReadObject(RUNTIME_CLASS(CArchiveSample)));
    ASSERT_NE(tree, nullptr);
    archive.Close();
    EXPECT_EQ(file.GetPosition(), first_size);
  }
  {
    CArchive archive(&file, CArchive::load);
    DWORD value = 0;
    archive >> value;
    EXPECT_EQ(value, 42u);
  }  // no Close: the destructor gives back what was read ahead
  EXPECT_EQ(file.GetPosition(), first_size + 4);
  char tail[4] = {};
  EXPECT_EQ(file.Read(tail, sizeof tail), 4u);
  EXPECT_EQ(std::string(tail, sizeof tail), "tail");
}

// A file that refuses every write, as a full disk does.
class CFullFile : public CMemFile {
 public:
  void Write(const void*, UINT) override { throw CFileException(CFileException::diskFull, ENOSPC); }
};

TEST(ArchiveTest, AFailedWriteIsReportedByFlushAndNeverThrownByTheDestructor) {
  CFullFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive << static_cast<DWORD>(1);
    EXPECT_THROW(archive.Flush(), CFileException);
    const std::vector<BYTE> block(5000);
    EXPECT_THROW(archive.Write(block.data(), static_cast<UINT>(block.size())), CFileException);
    archive << static_cast<DWORD>(2);
  }  // the last value cannot be stored either; the destructor says nothing
  EXPECT_TRUE(file.GetData().empty());
}

}  // namespace
