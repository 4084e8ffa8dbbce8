// The suite's event service: where the library reports events (a program that failed to start)
// for administrators to read, and whether the remote launch agent runs.
//
// The service keeps its files in the platform's "events" service folder (platform/settings.h):
//   events.log                one line per reported event, appended (see EventLogEntry);
//                             `tavctl events` prints it
//   remote_launch_agent.pid   written by the remote launch agent while it runs: its process id
//                             in decimal. The agent runs when the file names a live process.
//
// One interface with one real implementation over those files (Default()); a test wraps it
// (ForwardingEventService) to see the records handed over or to make a report fail.
#ifndef TAVOBJ_PLATFORM_EVENT_SERVICE_H_
#define TAVOBJ_PLATFORM_EVENT_SERVICE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tavobj/platform/types.h"

namespace platform {

// The event record of the suite: 132 bytes, all bytes not named here zero. The text stays owned by
// the caller for the duration of the report.
#pragma pack(push, 4)
struct ZelEventRecord {
  DWORD dwSize;                // 132
  BYTE reserved1[20];
  DWORD dwCode;                // the alert code
  BYTE reserved2[8];
  DWORD dwType;                // kZelEventTypeAlert
  BYTE reserved3[28];
  DWORD dwTextLength;          // characters in the text
  BYTE reserved4[4];
  const char* lpszText;        // a zero-filled buffer of kZelEventTextSize bytes holding the text
  BYTE reserved5[132 - 76 - sizeof(const char*)];
};
#pragma pack(pop)
static_assert(sizeof(ZelEventRecord) == 132, "the event record is 132 bytes");
static_assert(offsetof(ZelEventRecord, dwCode) == 24 && offsetof(ZelEventRecord, dwType) == 36 &&
                  offsetof(ZelEventRecord, dwTextLength) == 68 && offsetof(ZelEventRecord, lpszText) == 76,
              "event record offsets");

constexpr DWORD kZelEventRecordSize = 132;
// The kind of every event the library reports: an alert.
constexpr DWORD kZelEventTypeAlert = 513;
// Size of the text buffer of a record: at most 259 characters and a zero.
constexpr size_t kZelEventTextSize = 260;

// One line of the event log: "<UTC time>\t<process id>\t<code>\t<type>\t<text>", the time as
// YYYY-MM-DDTHH:MM:SSZ, the numbers in decimal, and the text with backslash, tab, carriage
// return, line feed and other control characters written as \\ \t \r \n \xHH.
struct EventLogEntry {
  std::string time;
  long process_id = 0;
  DWORD code = 0;
  DWORD type = 0;
  std::string text;
};

class EventService {
 public:
  virtual ~EventService() = default;

  // True when the remote launch agent runs on this machine.
  virtual bool IsRemoteLaunchAgentRunning() = 0;
  // Keeps the event of `record`: ERROR_SUCCESS, ERROR_INVALID_PARAMETER for a record that is not a
  // 132-byte record with a consistent text, or the platform code of a failed write.
  virtual LONG ReportEvent(const ZelEventRecord& record) = 0;

  static EventService* Default();
  // Installs `service` (not owned); null restores the files of the events folder.
  static void SetDefault(EventService* service);
};

class ForwardingEventService : public EventService {
 public:
  explicit ForwardingEventService(EventService* target) : target_(target) {}
  bool IsRemoteLaunchAgentRunning() override { return target_->IsRemoteLaunchAgentRunning(); }
  LONG ReportEvent(const ZelEventRecord& record) override { return target_->ReportEvent(record); }

 private:
  EventService* target_;
};

// The event library's calls, through EventService::Default().
LONG ZelEventReportEvent(const ZelEventRecord* record);
BOOL ZelEventIsRemLaunchAgentRunning();

// The host paths of the service's files (the events folder is created when missing).
std::string EventLogPath();
std::string RemoteLaunchAgentPidPath();

// Reads the event log. A missing log gives no entries and true. Lines that are not entries are
// counted in *skipped (when given) and left out. False when the log cannot be read.
bool ReadEventLog(std::vector<EventLogEntry>* entries, int* skipped = nullptr);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_EVENT_SERVICE_H_
