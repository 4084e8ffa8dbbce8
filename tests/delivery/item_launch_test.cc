// Launching items: the parameters prompt, the order in which targets are tried (in turn and by
// load levelling), the report of each failed target, and a chooser that always ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_service.h"
#include "support/echo_record.h"
#include "support/temp_dir.h"
#include "tavobj/host_signal.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/dialog.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/target_obj.h"

namespace {

using Args = std::vector<std::string>;

// A host whose person answers the parameters dialog as scripted and whose message boxes are kept.
class ScriptedHost : public HostUI {
 public:
  int ShowMessageBox(HWND, const char* text, const char*, UINT) override {
    messages.push_back(text);
    return IDOK;
  }
  int RunModal(CDialog* dialog) override {
    dialog->OnInitDialog();
    CWnd* edit = dialog->GetDlgItem(15000);
    CString text;
    dialog->GetWindowText(text);
    caption = text.str();
    edit->GetWindowText(text);
    shown.push_back(text.str());
    limit = edit->GetLimitText();
    if (button != IDOK) return button;
    edit->SetWindowText(typed.c_str());
    return dialog->UpdateData(TRUE) ? IDOK : IDCANCEL;
  }
  void BeginWaitCursor() override { ++waits; }
  void EndWaitCursor() override { --waits; }

  int button = IDOK;
  std::string typed;
  std::string caption;
  int limit = 0;
  int waits = 0;
  Args shown;     // the texts the dialog showed
  Args messages;  // the texts of the message boxes
};

// An item whose targets are exposed with the launch's own choice of targets.
class LaunchItem : public CItemObj {
 public:
  using CItemObj::GetRunTarget;
  using CItemObj::ValidTgtOrdinal;

  CTargetObj* Add(const std::string& command_line, WORD ordinal) {
    auto* target = new CTargetObj;
    target->SetName(command_line.c_str());
    target->SetOrdinal(ordinal);
    AddTarget(target);
    return target;
  }
};

constexpr const char kUnableToLaunch[] = "Unable to launch item.\nNone of the specified targets could be opened.";

class ItemLaunchTest : public test::PlatformTest {
 protected:
  ItemLaunchTest() : echo_(root_.File("echo")) {
    std::filesystem::create_directories(root_.File("d/BIN"));
    std::filesystem::create_directories(root_.File("d/WORK"));
    WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");
    std::filesystem::copy_file(test::TestProgramPath("echo_args"), root_.File("d/BIN/ECHO_ARGS.EXE"));
    HostUI::Install(&host_);
  }
  ~ItemLaunchTest() override { HostUI::Install(nullptr); }

  // The paths reported as targets that failed to start, in the order reported.
  static Args Alerts() {
    std::vector<platform::EventLogEntry> entries;
    EXPECT_TRUE(platform::ReadEventLog(&entries));
    Args paths;
    for (const auto& entry : entries) {
      if (entry.code == kAlertLaunchFailed) paths.push_back(entry.text);
    }
    return paths;
  }
  static std::string Missing(int n) { return "D:\\BIN\\MISSING" + std::to_string(n) + ".EXE"; }
  // The record of the program started since the last call.
  test::EchoRecord Started() {
    test::EchoRecord record;
    EXPECT_TRUE(echo_.Wait(&record));
    std::filesystem::remove(echo_.path());
    return record;
  }

  ScriptedHost host_;
  test::EchoFile echo_;
};

TEST_F(ItemLaunchTest, AnItemWithoutTargetsShowsTheMessageAndAsksNothing) {
  LaunchItem item;
  item.m_PromptForArgs = 1;
  EXPECT_EQ(item.OnOpen(nullptr), 2);
  EXPECT_EQ(host_.messages, Args{kUnableToLaunch});
  EXPECT_TRUE(host_.shown.empty());
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(host_.waits, 0);
}

TEST_F(ItemLaunchTest, TargetsAreTriedInTurnFromTheOneAfterTheLastStarted) {
  struct Case {
    std::vector<WORD> ordinals;
    DWORD last_run;
    std::vector<int> order;  // indexes into ordinals, in the order tried
  } cases[] = {
      {{0, 1, 2}, 0, {0, 1, 2}},
      {{0, 1, 2}, 2, {2, 0, 1}},
      {{0, 2}, 0, {0, 1}},           // a gap is stepped over
      {{0, 2}, 2, {1, 0}},           // the last run names the gap
      {{0, 1, 2}, 9, {0, 1, 2}},     // the last run names no target any more
      {{5, 0, 3}, 0, {1, 2, 0}},     // ordinals decide, not the list order
  };
  for (const Case& c : cases) {
    std::filesystem::remove(platform::EventLogPath());
    host_.messages.clear();
    LaunchItem item;
    for (size_t n = 0; n < c.ordinals.size(); ++n) item.Add(Missing(static_cast<int>(n)), c.ordinals[n]);
    item.m_LastRunTarget = c.last_run;
    EXPECT_EQ(item.OnOpen(nullptr), 2);
    Args expected;
    for (int n : c.order) expected.push_back(Missing(n));
    EXPECT_EQ(Alerts(), expected) << "last run " << c.last_run;
    EXPECT_EQ(item.m_LastRunTarget, c.last_run);
    EXPECT_EQ(host_.messages, Args{kUnableToLaunch});
  }
  EXPECT_EQ(host_.waits, 0);
}

TEST_F(ItemLaunchTest, TheTargetThatStartsBecomesTheLastRunAndTheNextLaunchGoesOnAfterIt) {
  LaunchItem item;
  item.Add(Missing(0), 0);
  item.Add("D:\\BIN\\ECHO_ARGS.EXE", 1);
  item.Add(Missing(2), 2);
  item.m_Arguments = "-a \"b c\"";
  item.m_StartupFolder = "D:\\WORK";
  EXPECT_EQ(item.OnOpen(nullptr), 1);
  EXPECT_EQ(item.m_LastRunTarget, 2u);
  test::EchoRecord record = Started();
  EXPECT_EQ(record.argv, (Args{root_.File("d/BIN/ECHO_ARGS.EXE"), "-a", "b c"}));
  EXPECT_EQ(record.cwd, std::filesystem::canonical(root_.File("d/WORK")).string());
  EXPECT_EQ(Alerts(), Args{Missing(0)});

  EXPECT_EQ(item.OnOpen(nullptr), 1);
  Started();
  EXPECT_EQ(Alerts(), (Args{Missing(0), Missing(2), Missing(0)}));
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(ItemLaunchTest, ThePromptDecidesTheParameters) {
  LaunchItem item;
  item.Add("D:\\BIN\\ECHO_ARGS.EXE", 0);
  item.m_Arguments = "x y";
  item.m_PromptForArgs = 1;

  host_.typed = "typed \"in full\"";
  EXPECT_EQ(item.OnOpen(nullptr), 1);
  EXPECT_EQ(Started().argv, (Args{root_.File("d/BIN/ECHO_ARGS.EXE"), "typed", "in full"}));
  EXPECT_EQ(host_.shown, Args{"x y"});
  EXPECT_EQ(host_.caption, "Specify Parameters");
  EXPECT_EQ(host_.limit, 128);

  // An emptied field launches with no parameters, not with the item's.
  host_.typed = "";
  EXPECT_EQ(item.OnOpen(nullptr), 1);
  EXPECT_EQ(Started().argv, Args{root_.File("d/BIN/ECHO_ARGS.EXE")});

  // Cancel, or a field over its limit that the person gives up on: nothing is tried or shown.
  host_.button = IDCANCEL;
  EXPECT_EQ(item.OnOpen(nullptr), IDCANCEL);
  host_.button = IDOK;
  host_.typed = std::string(129, 'x');
  EXPECT_EQ(item.OnOpen(nullptr), IDCANCEL);
  EXPECT_EQ(host_.messages, Args{"Enter no more than 128 characters."});
  EXPECT_FALSE(echo_.Exists());
  EXPECT_EQ(item.m_LastRunTarget, 1u);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(host_.waits, 0);
}

TEST_F(ItemLaunchTest, EveryFailingTargetIsReportedOnceUnderLoadLevelling) {
  LaunchItem item;
  for (int n = 0; n < 6; ++n) item.Add(Missing(n), static_cast<WORD>(n * 2));
  item.m_LoadLeveling = 1;
  item.m_LastRunTarget = 3;
  EXPECT_EQ(item.OnOpen(nullptr), 2);
  Args alerts = Alerts();
  EXPECT_EQ(alerts.size(), 6u);
  EXPECT_EQ(std::set<std::string>(alerts.begin(), alerts.end()).size(), 6u);
  EXPECT_EQ(item.m_LastRunTarget, 3u);
  EXPECT_EQ(host_.messages, Args{kUnableToLaunch});
}

TEST(ItemChooserTest, LoadLevellingAvoidsTheLastStartedTargetWhileAnotherIsLeft) {
  LaunchItem item;
  CTargetObj* first = item.Add("D:\\A.EXE", 0);
  CTargetObj* second = item.Add("D:\\B.EXE", 1);
  item.m_LoadLeveling = 1;
  for (int round = 0; round < 50; ++round) {
    std::vector<WORD> tried;
    int last = 1, current = 0;
    EXPECT_EQ(item.GetRunTarget(tried, current, last), second);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(item.GetRunTarget(tried, current, last), first);
    EXPECT_EQ(item.GetRunTarget(tried, current, last), nullptr);
    EXPECT_EQ(tried, (std::vector<WORD>{1, 0}));
  }
  // Without a last run both are drawn.
  std::set<CTargetObj*> drawn;
  for (int round = 0; round < 200 && drawn.size() < 2; ++round) {
    std::vector<WORD> tried;
    int last = 0, current = -1;
    drawn.insert(item.GetRunTarget(tried, current, last));
  }
  EXPECT_EQ(drawn.size(), 2u);
}

// Runs the launch's choices on `item` until it gives none, in a child process that a timer ends:
// a choice that never ends fails the test instead of hanging it. The child fails unless every
// target of a distinct ordinal outside `tried` is chosen once.
void ExpectChoicesEnd(LaunchItem& item, int last, std::vector<WORD> tried) {
  EXPECT_EXIT(
      {
        ::alarm(60);
        std::set<WORD> wanted;
        for (POSITION position = item.GetTargets()->GetHeadPosition(); position;) {
          wanted.insert(static_cast<CTargetObj*>(item.GetTargets()->GetNext(position))->GetOrdinal());
        }
        for (WORD ordinal : tried) wanted.erase(ordinal);
        std::set<CTargetObj*> chosen;
        int current = last - 1;
        const int bound = item.GetTargets()->GetCount() + 1;
        for (int round = 0; round < bound; ++round) {
          CTargetObj* target = item.GetRunTarget(tried, current, last);
          if (!target) break;
          if (target->GetOrdinal() != current || !chosen.insert(target).second || !wanted.erase(current)) {
            std::fprintf(stderr, "target of ordinal %d chosen wrongly\n", current);
            std::_Exit(1);
          }
        }
        if (!wanted.empty()) {
          std::fprintf(stderr, "%zu ordinals never chosen\n", wanted.size());
          std::_Exit(1);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ItemChooserTest, EveryChoiceEnds) {
  struct Case {
    const char* what;
    int count;
    int (*ordinal)(int);
    int last;
    std::vector<WORD> tried;
  } cases[] = {
      {"1,500 targets, ordinals to 1,499", 1500, [](int n) { return n; }, 0, {}},
      {"ordinals far above 1,000", 40, [](int n) { return 60000 + n * 100; }, 0, {}},
      {"5,000 targets, repeated ordinals, a stale last run", 5000, [](int n) { return (n * 7) % 3000; }, 4000, {}},
      {"the last run names a tried target", 3, [](int n) { return n; }, 1, {0, 1}},
      {"the last run names no target", 2, [](int n) { return n + 5; }, 3, {5}},
  };
  for (const Case& c : cases) {
    for (WORD load_leveling : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (load_leveling ? ", load levelling" : ", in turn"));
      LaunchItem item;
      for (int n = 0; n < c.count; ++n) item.Add("D:\\T" + std::to_string(n) + ".EXE", static_cast<WORD>(c.ordinal(n)));
      item.m_LoadLeveling = load_leveling;
      ExpectChoicesEnd(item, c.last, c.tried);
    }
  }
}

}  // namespace
