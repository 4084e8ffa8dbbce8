#include "tavobj/string_ext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tavobj/module.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/platform/resource.h"

namespace {

// ---------------------------------------------------------------------------------------------
// CStringTokens

std::vector<std::string> Tokens(const CStringTokens& tokens) {
  std::vector<std::string> result;
  for (int i = 0; i < tokens.GetCount(); ++i) result.push_back(tokens[i].str());
  return result;
}

TEST(StringTokensTest, ParseSplitsAtRunsOfDelimiters) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> expected;
  };
  const std::string many_delimiters = std::string(259, 'x') + ",";  // the comma is cut off
  const Case cases[] = {
      {",a,,b,", ",", {"a", "b"}},
      {"a", ",", {"a"}},
      {",,,", ",", {}},
      {"", ",", {}},
      {nullptr, ",", {}},
      {"a,b", "", {}},
      {"a,b", nullptr, {}},
      {" one\t two ;three ", " \t;", {"one", "two", "three"}},
      {"C:\\dir\\file.exe /p", "\\ ", {"C:", "dir", "file.exe", "/p"}},
      {"a,b", many_delimiters.c_str(), {"a,b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    CStringTokens tokens;
    tokens.Add("stale");
    EXPECT_EQ(tokens.Parse(c.text, c.delimiters), static_cast<int>(c.expected.size()));
    EXPECT_EQ(Tokens(tokens), c.expected);
    EXPECT_TRUE(tokens[static_cast<int>(c.expected.size())].IsEmpty());
  }
}

TEST(StringTokensTest, ParseWithOneDelimiterCharacter) {
  CStringTokens tokens;
  EXPECT_EQ(tokens.Parse(",a,,b,", ','), 2);
  EXPECT_EQ(Tokens(tokens), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(tokens.Parse("a,b", '\0'), 0);
}

TEST(StringTokensTest, KeepsTheFirstHundredTokensAndIgnoresFurtherAdds) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "t" + std::to_string(i) + " ";
  CStringTokens tokens;
  EXPECT_EQ(tokens.Parse(text.c_str(), ' '), CStringTokens::kCapacity);
  EXPECT_EQ(tokens[0], "t0");
  EXPECT_EQ(tokens[99], "t99");
  EXPECT_TRUE(tokens[100].IsEmpty());

  tokens.Add("late");
  tokens.Add(7);
  EXPECT_EQ(tokens.GetCount(), 100);
  EXPECT_TRUE(tokens[100].IsEmpty());
  CStringExt merged = tokens.Merge(' ');
  EXPECT_EQ(merged.Right(4), " t99");
  EXPECT_EQ(merged.Find("late"), -1);
}

TEST(StringTokensTest, IndexOutsideTheCountGivesEmptyStrings) {
  CStringTokens tokens;
  tokens.Parse("a b", ' ');
  EXPECT_TRUE(tokens[-1].IsEmpty());
  EXPECT_TRUE(tokens[2].IsEmpty());
  EXPECT_TRUE(tokens[1000].IsEmpty());
  EXPECT_EQ(tokens[1], "b");
  // A smaller parse leaves no trace of the earlier tokens.
  tokens.Parse("c", ' ');
  EXPECT_EQ(tokens.GetCount(), 1);
  EXPECT_TRUE(tokens[1].IsEmpty());
  tokens.Clear();
  EXPECT_EQ(tokens.GetCount(), 0);
  EXPECT_TRUE(tokens[0].IsEmpty());
}

TEST(StringTokensTest, AddAndMerge) {
  CStringTokens tokens;
  EXPECT_TRUE(tokens.Merge('-').IsEmpty());
  tokens.Add("x");
  EXPECT_EQ(tokens.Merge('-'), "x");
  tokens.Add("y");
  tokens.Add("z");
  EXPECT_EQ(tokens.Merge('-'), "x-y-z");
  tokens.Add(-42);
  tokens.Add(static_cast<const char*>(nullptr));
  EXPECT_EQ(tokens.GetCount(), 5);
  EXPECT_EQ(tokens.Merge(','), "x,y,z,-42,");
}

TEST(StringTokensTest, CopiesAreIndependent) {
  CStringTokens original;
  original.Parse("a,b,c", ',');
  CStringTokens copy(original);
  original.Parse("z", ',');
  EXPECT_EQ(copy.Merge('+'), "a+b+c");
  CStringTokens assigned;
  assigned.Add("old");
  assigned = copy;
  copy.Clear();
  EXPECT_EQ(assigned.GetCount(), 3);
  EXPECT_EQ(assigned.Merge('+'), "a+b+c");
}

// ---------------------------------------------------------------------------------------------
// CStringExt text helpers

TEST(StringExtTest, SpacePadReplacesTheContent) {
  struct Case {
    int n;
    const char* expected;
  };
  const Case cases[] = {{4, "    "}, {0, ""}, {-3, ""}, {1, " "}};
  for (const Case& c : cases) {
    CStringExt text("abc");
    text.SpacePad(c.n);
    EXPECT_EQ(text, c.expected) << c.n;
  }
  // The text export builds its lines this way: indentation, then the text appended.
  CStringExt line;
  line.SpacePad(2);
  line.Append("Group");
  EXPECT_EQ(line, "  Group");
}

TEST(StringExtTest, MakeSentence) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"hELLO wORLD", "Hello world"}, {"", ""}, {"x", "X"}, {"ALL CAPS", "All caps"}, {"1ST PLACE", "1st place"},
  };
  for (const Case& c : cases) {
    CStringExt text(c.text);
    text.MakeSentence();
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(StringExtTest, AsIntReadsTheLeadingWholeNumber) {
  struct Case {
    const char* text;
    LONG expected;
  };
  const Case cases[] = {
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"  -42 apples", -42},
      {"+7", 7},
      {"3.9", 3},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      // Beyond the 32-bit range the result saturates, as atol with a 32-bit long does.
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"4294967296", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(CStringExt(c.text).AsInt(), c.expected) << c.text;
}

TEST(StringExtTest, AsFloatReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    float expected;
  };
  const Case cases[] = {{"1.5e2x", 150.0f}, {"abc", 0.0f}, {" -.25", -0.25f}, {"7", 7.0f}, {"", 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CStringExt(c.text).AsFloat(), c.expected) << c.text;
}

TEST(StringExtTest, HashIsTheElfHashOfTheUpperCasedText) {
  struct Case {
    const char* text;
    DWORD expected;
  };
  const Case cases[] = {
      {"abc", 17763},
      {"ABC", 17763},
      {"aBc", 17763},
      {"", 0},
      {"a", 65},
      {"A", 65},
      // Long enough for the high bits to fold back in.
      {"Program Files Manager", 142930978},
      {"PROGRAM FILES MANAGER", 142930978},
      {"Notepad", 55092228},
      {"wordpad.exe", 67857493},
      // Bytes above 127 count as unsigned values.
      {"\xA9", 0xA9},
  };
  for (const Case& c : cases) EXPECT_EQ(CStringExt(c.text).Hash(), c.expected) << c.text;
}

TEST(StringExtTest, ContainsIsACaseSensitiveSubstringSearch) {
  CStringExt text("Program Manager");
  EXPECT_EQ(text.Contains("gram M"), 1);
  EXPECT_EQ(text.Contains("program"), 0);
  EXPECT_EQ(text.Contains("Manager!"), 0);
  EXPECT_EQ(text.Contains(""), 1);
  EXPECT_EQ(CStringExt().Contains("a"), 0);
}

TEST(StringExtTest, AppendAndPrependJoinWithoutSeparators) {
  CStringExt text("mid");
  text.Append("dle");
  text.Prepend("the ");
  EXPECT_EQ(text, "the middle");
  text.Append(nullptr);
  text.Prepend(nullptr);
  EXPECT_EQ(text, "the middle");
}

// ---------------------------------------------------------------------------------------------
// Resource texts

// Keeps the framework's current resource module as the test found it.
class StringResourceTest : public ::testing::Test {
 protected:
  StringResourceTest() : saved_current_(AfxGetResourceHandle()) {}
  ~StringResourceTest() override { AfxSetResourceHandle(saved_current_); }

  HMODULE saved_current_;
};

TEST_F(StringResourceTest, LoadsTheLibrarysOwnTexts) {
  CStringExt text;
  EXPECT_NE(text.LoadString(9000), 0);
  EXPECT_EQ(text, "DESKTOPS.TAV");
  EXPECT_EQ(CStringExt(9104, nullptr), "Groups");

  text = "stale";
  EXPECT_EQ(text.LoadString(8999), 0);
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(StringResourceTest, FindsATextThatOnlyARegisteredModuleHolds) {
  constexpr UINT kHostOnlyId = 20101;
  HMODULE host = CreateResourceModule("host texts");
  AddStringResource(host, kHostOnlyId, "Text of the host");
  AddStringResource(host, 9000, "HOST.TAV");  // the library's own text is found first

  CStringExt text;
  EXPECT_EQ(text.LoadString(kHostOnlyId), 0);
  TavObjAddRes(host);
  ASSERT_NE(text.LoadString(kHostOnlyId), 0);
  EXPECT_EQ(text, "Text of the host");
  EXPECT_EQ(CStringExt(kHostOnlyId, nullptr), "Text of the host");
  EXPECT_NE(text.LoadString(9000), 0);
  EXPECT_EQ(text, "DESKTOPS.TAV");
  EXPECT_EQ(AfxGetResourceHandle(), saved_current_);
}

TEST_F(StringResourceTest, SearchesTheCurrentResourceModuleFirst) {
  HMODULE current = CreateResourceModule("current");
  AddStringResource(current, 9000, "CURRENT.TAV");
  AddStringResource(current, 20201, "Only in the current module");
  AfxSetResourceHandle(current);

  CStringExt text;
  ASSERT_NE(text.LoadString(9000), 0);
  EXPECT_EQ(text, "CURRENT.TAV");
  ASSERT_NE(text.LoadString(20201), 0);
  EXPECT_EQ(text, "Only in the current module");
  // What the current module lacks comes from the module list, the library's own in slot 0.
  ASSERT_NE(text.LoadString(9104), 0);
  EXPECT_EQ(text, "Groups");
}

TEST_F(StringResourceTest, AnExplicitModuleIsSearchedAloneAndTheCurrentOneRestored) {
  HMODULE other = CreateResourceModule("other");
  AddStringResource(other, 20301, "Other text");
  HMODULE current = CreateResourceModule("current");
  AfxSetResourceHandle(current);

  CStringExt text(20301, other);
  EXPECT_EQ(text, "Other text");
  EXPECT_EQ(AfxGetResourceHandle(), current);

  // The library's texts are not in `other`, and no fallback to the list happens.
  text = "stale";
  EXPECT_EQ(text.LoadString(9000, other), 0);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(AfxGetResourceHandle(), current);
}

// ---------------------------------------------------------------------------------------------
// Message boxes and debugger output through the host

HWND FakeWindow(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

// A host that records what the library asks of it, in order.
class RecordingHost : public HostUI {
 public:
  HWND main_window = nullptr;
  HWND popup = nullptr;
  int answer = IDNO;

  struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
  };
  std::vector<Box> boxes;
  std::vector<std::string> events;
  std::string debug_output;

  HWND GetMainWindow() override { return main_window; }
  HWND GetLastActivePopup(HWND window) override {
    events.push_back("popup-of-main:" + std::to_string(window == main_window));
    return popup;
  }
  void SetActiveWindow(HWND window) override {
    events.push_back("activate:" + std::to_string(reinterpret_cast<std::uintptr_t>(window)));
  }
  int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) override {
    boxes.push_back({owner, text ? text : "(null)", caption ? caption : "(null)", type});
    events.push_back("show");
    return answer;
  }
  CString GetAppName() override { return "Recorder App"; }
  void OutputDebugString(const char* text) override { debug_output += text; }
};

class MessageBoxTest : public ::testing::Test {
 protected:
  MessageBoxTest() { HostUI::Install(&host_); }
  ~MessageBoxTest() override { HostUI::Install(nullptr); }

  RecordingHost host_;
};

TEST_F(MessageBoxTest, OwnedByTheLastActivePopupWhichIsActivatedAgain) {
  host_.main_window = FakeWindow(0x100);
  host_.popup = FakeWindow(0x200);
  host_.answer = IDYES;

  EXPECT_EQ(CStringExt("Remove the item?").MessageBox(MB_YESNO | MB_ICONQUESTION), IDYES);
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.boxes[0].owner, FakeWindow(0x200));
  EXPECT_EQ(host_.boxes[0].text, "Remove the item?");
  EXPECT_EQ(host_.boxes[0].caption, "Recorder App");
  EXPECT_EQ(host_.boxes[0].type, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"popup-of-main:1", "show", "activate:512"}));
}

TEST_F(MessageBoxTest, WithoutAMainWindowTheBoxHasNoOwner) {
  host_.answer = IDCANCEL;
  EXPECT_EQ(CStringExt("Unable to launch item.").MessageBox(MB_OKCANCEL, "Launch"), IDCANCEL);
  ASSERT_EQ(host_.boxes.size(), 1u);
  EXPECT_EQ(host_.boxes[0].owner, nullptr);
  EXPECT_EQ(host_.boxes[0].caption, "Launch");
  EXPECT_EQ(host_.boxes[0].type, MB_OKCANCEL | MB_SETFOREGROUND);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"show"}));
}

TEST_F(MessageBoxTest, DebugOutputGoesToTheHost) {
  CStringExt("trace line\n").OutputDebug();
  EXPECT_EQ(host_.debug_output, "trace line\n");
}

TEST(HeadlessHostTest, AnswersWithTheDefaultButton) {
  HostUI::Install(nullptr);
  struct Case {
    UINT type;
    int expected;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK},
  };
  for (const Case& c : cases) EXPECT_EQ(CStringExt("headless").MessageBox(c.type, "Test"), c.expected) << c.type;
}

}  // namespace
