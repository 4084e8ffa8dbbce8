#include "tavobj/host_signal.h"

#include <cstring>
#include <string>

#include "platform/event_service.h"
#include "platform/file_utility.h"
#include "platform/ini_file.h"
#include "platform/path_map.h"
#include "platform/suite_paths.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/platform/message_queue.h"
#include "tavobj/platform/process.h"
#include "tavobj/platform/tick.h"

namespace {

constexpr char kMeteringProgram[] = "DAREDA32.EXE";
constexpr DWORD kMeteringPollMilliseconds = 2000;

// The agents' folder on the boot drive that the suite's initialisation file names, with a trailing
// separator and `file_name` appended; empty when the file or its entry is missing.
CPathSpec LocalAgentsPath(const char* file_name) {
  CPathSpec path;
  std::string init_file = platform::SuiteInitializationFile();
  std::string host_init_file;
  if (init_file.empty() || !platform::ToHostPath(init_file.c_str(), &host_init_file)) return path;
  char folder[kMaxPath] = {};
  platform::GetPrivateProfileString("Directories", "LocalAgentsDir", "", folder, sizeof folder, host_init_file);
  if (!folder[0]) return path;
  path.Format("%c:%s", platform::DiskGetBootDrive(), folder);
  path.AddTrail();
  if (file_name) path += file_name;
  return path;
}

}  // namespace

int GetMeteringPath(CPathSpec& path) {
  path = LocalAgentsPath(kMeteringProgram);
  if (path.Exists()) return 1;
  path = platform::SuiteMeteringFolder().c_str();
  if (path.IsEmpty()) return 0;
  path.Append(kMeteringProgram);
  path.MakeShort();
  path.ConnectTo();
  if (path.Exists()) return 1;
  path.Empty();
  return 0;
}

void SendZelAlert(DWORD code, const char* text) {
  platform::ZelEventRecord record;
  std::memset(&record, 0, sizeof record);
  char buffer[platform::kZelEventTextSize] = {};
  if (text) std::memcpy(buffer, text, strnlen(text, sizeof buffer - 1));
  record.dwSize = platform::kZelEventRecordSize;
  record.dwCode = code;
  record.dwType = platform::kZelEventTypeAlert;
  record.dwTextLength = static_cast<DWORD>(std::strlen(buffer));
  record.lpszText = buffer;
  if (!platform::ZelEventIsRemLaunchAgentRunning()) platform::ZelEventReportEvent(&record);
}

void WaitForTavApp(HANDLE thread, const char* file) {
  for (;;) {
    if (file && !platform::FileExists(file)) return;
    Tav_Sleep(kMeteringPollMilliseconds);
    if (!IsTavAppRunning(thread)) return;
  }
}

int IsTavAppRunning(HANDLE thread) {
  DWORD exit_code = 0;
  return thread && GetExitCodeThread(thread, &exit_code) && exit_code == STILL_ACTIVE ? 1 : 0;
}

void Tav_Sleep(DWORD milliseconds) {
  CWaitCursor wait_cursor;
  MessageQueue* queue = MessageQueue::Current();
  // Time is measured as ticks elapsed since the start, so that the wrap of the tick count every
  // 49.7 days neither cuts a pause short nor makes it endless.
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    if (queue->PeekMessage(&msg)) {
      queue->TranslateMessage(msg);
      queue->DispatchMessage(msg);
      continue;
    }
    DWORD elapsed = GetTickCount() - start;
    if (elapsed > milliseconds) return;
    DWORD remaining = milliseconds - elapsed;
    queue->WaitMessage(remaining < 0xFFFFFFFFu ? remaining + 1 : remaining);
  }
}
