#include "tavobj/host_signal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_service.h"
#include "platform/network.h"
#include "support/temp_dir.h"
#include "tavobj/platform/error_codes.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/platform/message_queue.h"
#include "tavobj/platform/process.h"
#include "tavobj/platform/tick.h"

namespace {

// Counts the pauses (each shows the wait cursor once) and checks that they are balanced.
class CountingHost : public HostUI {
 public:
  void BeginWaitCursor() override { ++begun; }
  void EndWaitCursor() override { ++ended; }
  int begun = 0;
  int ended = 0;
};

class RecordingConnections : public platform::ForwardingNetworkConnections {
 public:
  RecordingConnections() : ForwardingNetworkConnections(platform::NetworkConnections::Default()) {}
  DWORD AddConnection(const platform::NETRESOURCE& resource, LPCSTR password, LPCSTR user, DWORD flags) override {
    remote_names.push_back(resource.lpRemoteName ? resource.lpRemoteName : "");
    return ForwardingNetworkConnections::AddConnection(resource, password, user, flags);
  }
  std::vector<std::string> remote_names;
};

// Drives C: and D: (the boot drive), the share \\APPSRV\AGENTS, and the suite's paths: its
// initialisation file C:\TAV\TAVSUITE.INI names the local agents folder \AGENTS; the network
// metering folder is the share.
class HostSignalTest : public test::PlatformTest {
 protected:
  HostSignalTest() {
    for (const char* folder : {"c/TAV", "d/AGENTS", "agents"}) std::filesystem::create_directories(root_.File(folder));
    WritePlatformConfig("[Drives]\nC=" + root_.File("c") + "\nD=" + root_.File("d") +
                        "\n[Shares]\n\\\\APPSRV\\AGENTS=" + root_.File("agents") +
                        "\n[System]\nBootDrive=D\n[Suite]\nInitFile=C:\\TAV\\TAVSUITE.INI\nMeteringDir=\\\\APPSRV\\AGENTS\n");
    root_.WriteFile("c/TAV/TAVSUITE.INI", "[Directories]\nLocalAgentsDir=\\AGENTS\n");
    HostUI::Install(&host_);
    platform::NetworkConnections::SetDefault(&connections_);
  }
  ~HostSignalTest() override {
    platform::NetworkConnections::SetDefault(nullptr);
    HostUI::Install(nullptr);
    MessageQueue::Install(nullptr);
  }

  CountingHost host_;
  RecordingConnections connections_;
};

TEST_F(HostSignalTest, MeteringProgramIsFirstLookedForInTheLocalAgentsFolderOfTheBootDrive) {
  root_.WriteFile("d/AGENTS/DAREDA32.EXE", "program");
  root_.WriteFile("agents/DAREDA32.EXE", "program");
  CPathSpec path("previous");
  EXPECT_EQ(GetMeteringPath(path), 1);
  EXPECT_STREQ(path, "D:\\AGENTS\\DAREDA32.EXE");
  EXPECT_TRUE(connections_.remote_names.empty());
}

TEST_F(HostSignalTest, MeteringProgramIsThenLookedForInTheNetworkFolderWhoseShareIsConnected) {
  root_.WriteFile("agents/dareda32.exe", "program");
  CPathSpec path;
  EXPECT_EQ(GetMeteringPath(path), 1);
  EXPECT_STREQ(path, "\\\\APPSRV\\AGENTS\\DAREDA32.EXE");
  EXPECT_EQ(connections_.remote_names, std::vector<std::string>{"\\\\APPSRV\\AGENTS"});

  // Without the local agents entry the network folder is the only candidate.
  root_.WriteFile("c/TAV/TAVSUITE.INI", "[Directories]\n");
  EXPECT_EQ(GetMeteringPath(path), 1);
  EXPECT_STREQ(path, "\\\\APPSRV\\AGENTS\\DAREDA32.EXE");
}

TEST_F(HostSignalTest, MissingMeteringProgramGivesAnEmptyPath) {
  CPathSpec path("previous");
  EXPECT_EQ(GetMeteringPath(path), 0);
  EXPECT_TRUE(path.IsEmpty());

  WritePlatformConfig("[Drives]\nD=" + root_.File("d") + "\n");  // no suite paths at all
  root_.WriteFile("d/AGENTS/DAREDA32.EXE", "program");
  path = "previous";
  EXPECT_EQ(GetMeteringPath(path), 0);
  EXPECT_TRUE(path.IsEmpty());
}

// Keeps a copy of each record and of its text buffer as the event service received them.
class CapturingEventService : public platform::ForwardingEventService {
 public:
  CapturingEventService() : ForwardingEventService(platform::EventService::Default()) {}
  LONG ReportEvent(const platform::ZelEventRecord& record) override {
    Report report;
    std::memcpy(report.bytes, &record, sizeof report.bytes);
    if (record.lpszText) std::memcpy(report.text, record.lpszText, sizeof report.text);
    report.text_pointer = record.lpszText;
    reports.push_back(report);
    return ForwardingEventService::ReportEvent(record);
  }
  struct Report {
    unsigned char bytes[132];
    char text[260];
    const char* text_pointer;
  };
  std::vector<Report> reports;
};

DWORD At(const unsigned char* bytes, size_t offset) {
  DWORD value;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

TEST_F(HostSignalTest, AlertIsSentAsThe132ByteEventRecord) {
  CapturingEventService service;
  platform::EventService::SetDefault(&service);
  std::string long_text(300, 'x');
  SendZelAlert(kAlertLaunchFailed, "D:\\APPS\\TOOL.EXE");
  SendZelAlert(5, long_text.c_str());
  SendZelAlert(6, nullptr);
  platform::EventService::SetDefault(nullptr);

  ASSERT_EQ(service.reports.size(), 3u);
  struct {
    DWORD code;
    std::string text;
  } expected[] = {{0x12003, "D:\\APPS\\TOOL.EXE"}, {5, std::string(259, 'x')}, {6, ""}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CapturingEventService::Report& report = service.reports[i];
    EXPECT_EQ(At(report.bytes, 0), 132u);
    EXPECT_EQ(At(report.bytes, 24), expected[i].code);
    EXPECT_EQ(At(report.bytes, 36), 513u);
    EXPECT_EQ(At(report.bytes, 68), expected[i].text.size());
    const char* pointer;
    std::memcpy(&pointer, report.bytes + 76, sizeof pointer);
    EXPECT_EQ(pointer, report.text_pointer);
    ASSERT_NE(pointer, nullptr);
    for (size_t offset = 0; offset < 132; ++offset) {
      bool named = offset < 4 || (offset >= 24 && offset < 28) || (offset >= 36 && offset < 40) ||
                   (offset >= 68 && offset < 72) || (offset >= 76 && offset < 76 + sizeof pointer);
      if (!named) {
        EXPECT_EQ(report.bytes[offset], 0) << "byte " << offset;
      }
    }
    EXPECT_EQ(std::string(report.text, expected[i].text.size()), expected[i].text);
    for (size_t offset = expected[i].text.size(); offset < 260; ++offset) {
      ASSERT_EQ(report.text[offset], 0) << "text byte " << offset;
    }
  }

  std::vector<platform::EventLogEntry> entries;
  ASSERT_TRUE(platform::ReadEventLog(&entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].code, 0x12003u);
  EXPECT_EQ(entries[0].text, "D:\\APPS\\TOOL.EXE");
}

TEST_F(HostSignalTest, NothingIsSentWhileTheRemoteLaunchAgentRuns) {
  CapturingEventService service;
  platform::EventService::SetDefault(&service);
  root_.WriteFile("events/remote_launch_agent.pid", std::to_string(::getpid()));
  SendZelAlert(kAlertLaunchFailed, "D:\\APPS\\TOOL.EXE");
  platform::EventService::SetDefault(nullptr);
  EXPECT_TRUE(service.reports.empty());
  std::vector<platform::EventLogEntry> entries;
  ASSERT_TRUE(platform::ReadEventLog(&entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(HostSignalTest, WaitForAFileAlreadyGoneReturnsWithoutPausing) {
  WaitForTavApp(nullptr, root_.File("no-such-hand-off.TMP").c_str());
  EXPECT_EQ(host_.begun, 0);
}

TEST_F(HostSignalTest, WaitWithoutAProgramReturnsAfterOnePause) {
  std::string hand_off = root_.WriteFile("TAV1234.TMP", "[TAV Meter]\n");
  DWORD start = GetTickCount();
  WaitForTavApp(nullptr, hand_off.c_str());
  EXPECT_GT(GetTickCount() - start, 2000u);
  EXPECT_EQ(host_.begun, 1);
  EXPECT_EQ(host_.ended, 1);
}

TEST_F(HostSignalTest, ProgramRunsWhileItsExitCodeIsStillActive) {
  EXPECT_EQ(IsTavAppRunning(nullptr), 0);
  std::string command_line = test::TestProgramPath("linger") + " 300 0";
  STARTUPINFO startup = {};
  PROCESS_INFORMATION started = {};
  ASSERT_TRUE(CreateProcess(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started));
  EXPECT_EQ(IsTavAppRunning(started.hThread), 1);
  WaitForSingleObject(started.hProcess, INFINITE);
  EXPECT_EQ(IsTavAppRunning(started.hThread), 0);
  CloseHandle(started.hProcess);
  CloseHandle(started.hThread);
  EXPECT_EQ(IsTavAppRunning(started.hThread), 0);  // a closed handle: the exit code cannot be read
}

TEST_F(HostSignalTest, SleepOfZeroDispatchesWhatIsWaitingAndReturns) {
  std::vector<UINT> dispatched;
  PostedMessageQueue queue([&](const MSG& msg) { dispatched.push_back(msg.message); });
  MessageQueue::Install(&queue);
  for (UINT message : {10u, 11u, 12u}) queue.Post(MSG{nullptr, message, 0, 0, 0});
  Tav_Sleep(0);
  EXPECT_EQ(dispatched, (std::vector<UINT>{10, 11, 12}));
  EXPECT_EQ(host_.begun, 1);
  EXPECT_EQ(host_.ended, 1);
}

TEST_F(HostSignalTest, SleepDispatchesMessagesPostedDuringThePauseOnTheCallingThread) {
  std::thread::id dispatched_on;
  DWORD dispatched_after = 0;
  DWORD start = 0;
  PostedMessageQueue queue([&](const MSG&) {
    dispatched_on = std::this_thread::get_id();
    dispatched_after = GetTickCount() - start;
  });
  MessageQueue::Install(&queue);
  start = GetTickCount();
  std::thread poster([&queue] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.Post(MSG{nullptr, 1, 0, 0, 0});
  });
  Tav_Sleep(300);
  DWORD slept = GetTickCount() - start;
  poster.join();
  EXPECT_EQ(dispatched_on, std::this_thread::get_id());
  EXPECT_GE(dispatched_after, 50u);
  EXPECT_LT(dispatched_after, slept);
  EXPECT_GT(slept, 300u);
}

}  // namespace
