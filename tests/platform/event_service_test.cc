#include "platform/event_service.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"
#include "tavobj/platform/error_codes.h"

namespace {

class EventServiceTest : public test::PlatformTest {
 protected:
  // A record as the library fills it, with `text` in a zeroed 260-byte buffer.
  platform::ZelEventRecord Record(DWORD code, const std::string& text) {
    platform::ZelEventRecord record;
    std::memset(&record, 0, sizeof record);
    std::memset(text_, 0, sizeof text_);
    std::memcpy(text_, text.data(), text.size());
    record.dwSize = platform::kZelEventRecordSize;
    record.dwCode = code;
    record.dwType = platform::kZelEventTypeAlert;
    record.dwTextLength = static_cast<DWORD>(text.size());
    record.lpszText = text_;
    return record;
  }

  std::vector<platform::EventLogEntry> Log(int* skipped = nullptr) {
    std::vector<platform::EventLogEntry> entries;
    EXPECT_TRUE(platform::ReadEventLog(&entries, skipped));
    return entries;
  }

  char text_[platform::kZelEventTextSize];
};

TEST_F(EventServiceTest, ReportedEventsAreKeptInOrderWithTheirTextIntact) {
  std::string awkward = "D:\\APPS\\X.EXE\tline one\nline two\r\x01 caf\xE9";
  platform::ZelEventRecord first = Record(0x12003, awkward);
  ASSERT_EQ(platform::ZelEventReportEvent(&first), ERROR_SUCCESS);
  platform::ZelEventRecord second = Record(7, "");
  ASSERT_EQ(platform::ZelEventReportEvent(&second), ERROR_SUCCESS);

  std::vector<platform::EventLogEntry> entries = Log();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].code, 0x12003u);
  EXPECT_EQ(entries[0].type, platform::kZelEventTypeAlert);
  EXPECT_EQ(entries[0].text, awkward);
  EXPECT_EQ(entries[0].process_id, static_cast<long>(::getpid()));
  EXPECT_EQ(entries[0].time.size(), 20u);  // YYYY-MM-DDTHH:MM:SSZ
  EXPECT_EQ(entries[1].code, 7u);
  EXPECT_EQ(entries[1].text, "");
  // One line per event: the text's line breaks and tabs are escaped.
  std::string log = test::TempDir::ReadFile(platform::EventLogPath());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST_F(EventServiceTest, InconsistentRecordsAreRefusedAndNothingIsWritten) {
  platform::ZelEventRecord wrong_size = Record(1, "text");
  wrong_size.dwSize = 128;
  platform::ZelEventRecord long_length = Record(1, "text");
  long_length.dwTextLength = 260;
  platform::ZelEventRecord short_length = Record(1, "text");
  short_length.dwTextLength = 2;  // the text has no zero after two characters
  platform::ZelEventRecord no_text = Record(1, "text");
  no_text.lpszText = nullptr;
  for (const platform::ZelEventRecord* record : {&wrong_size, &long_length, &short_length, &no_text}) {
    EXPECT_EQ(platform::ZelEventReportEvent(record), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(platform::ZelEventReportEvent(nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(Log().empty());
}

TEST_F(EventServiceTest, AnEventThatFindsTheDiskFullIsReportedAsNotKept) {
  test::TmpfsMount disk(root_.File("events"), 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ASSERT_TRUE(disk.FillLeaving(0));
  platform::ZelEventRecord event = Record(2, "launch failed");
  EXPECT_EQ(platform::ZelEventReportEvent(&event), ERROR_DISK_FULL);
  disk.RemoveFiller();
  EXPECT_EQ(platform::ZelEventReportEvent(&event), ERROR_SUCCESS);
  std::vector<platform::EventLogEntry> entries = Log();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "launch failed");
}

TEST_F(EventServiceTest, DamagedLogLinesAreSkippedAndTheRestIsRead) {
  platform::ZelEventRecord first = Record(1, "first");
  ASSERT_EQ(platform::ZelEventReportEvent(&first), ERROR_SUCCESS);
  std::string log = test::TempDir::ReadFile(platform::EventLogPath());
  log += "garbage\n";
  log += "2026-01-01T00:00:00Z\t1\t99999999999\t513\ttoo big a code\n";
  log += "2026-01-01T00:00:00Z\t1\t2\t513\tbad escape \\q\n";
  log += "2026-01-01T00:00:00Z\t1\t2\t513\tcut hex \\x4\n";
  log += "2026-01-01T00:00:00Z\t1\t3\t513\textra\tfield\n";
  log += "2026-01-01T00:00:00Z\t12\t4\t513\tlast \\x41\\\\";  // no final line break
  root_.WriteFile(platform::EventLogPath().substr(root_.path().size() + 1), log);

  int skipped = 0;
  std::vector<platform::EventLogEntry> entries = Log(&skipped);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "first");
  EXPECT_EQ(entries[1].code, 4u);
  EXPECT_EQ(entries[1].text, "last A\\");
  EXPECT_EQ(skipped, 5);
}

TEST_F(EventServiceTest, RemoteLaunchAgentRunsWhileItsPidFileNamesALiveProcess) {
  EXPECT_FALSE(platform::ZelEventIsRemLaunchAgentRunning());
  std::string pid_file = platform::RemoteLaunchAgentPidPath().substr(root_.path().size() + 1);
  root_.WriteFile(pid_file, std::to_string(::getpid()) + "\n");
  EXPECT_TRUE(platform::ZelEventIsRemLaunchAgentRunning());

  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  root_.WriteFile(pid_file, std::to_string(ended));
  EXPECT_FALSE(platform::ZelEventIsRemLaunchAgentRunning());

  for (const char* bad : {"", "0", "-5", "12abc", "99999999999", "1 2"}) {
    SCOPED_TRACE(bad);
    root_.WriteFile(pid_file, bad);
    EXPECT_FALSE(platform::ZelEventIsRemLaunchAgentRunning());
  }
}

}  // namespace
