#include "platform/event_service.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/file_system.h"
#include "platform/settings.h"
#include "tavobj/platform/error_codes.h"

namespace platform {

namespace {

constexpr char kServiceFolder[] = "events";

std::string Escape(const std::string& text) {
  std::string escaped;
  for (unsigned char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\n':
        escaped += "\\n";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          escaped += hex;
        } else {
          escaped += static_cast<char>(c);
        }
    }
  }
  return escaped;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string* plain) {
  plain->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *plain += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        *plain += '\\';
        break;
      case 't':
        *plain += '\t';
        break;
      case 'r':
        *plain += '\r';
        break;
      case 'n':
        *plain += '\n';
        break;
      case 'x': {
        if (i + 2 >= text.size()) return false;
        int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        *plain += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// A decimal number of at most 10 digits that fits `limit`.
bool ParseNumber(const std::string& text, unsigned long long limit, unsigned long long* value) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (number > limit) return false;
  *value = number;
  return true;
}

bool ParseEntry(const std::string& line, EventLogEntry* entry) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  unsigned long long process_id = 0, code = 0, type = 0;
  if (fields.size() != 5 || fields[0].empty() || !ParseNumber(fields[1], 0x7FFFFFFF, &process_id) ||
      !ParseNumber(fields[2], 0xFFFFFFFF, &code) || !ParseNumber(fields[3], 0xFFFFFFFF, &type) ||
      !Unescape(fields[4], &entry->text)) {
    return false;
  }
  entry->time = fields[0];
  entry->process_id = static_cast<long>(process_id);
  entry->code = static_cast<DWORD>(code);
  entry->type = static_cast<DWORD>(type);
  return true;
}

std::string UtcNow() {
  time_t now = ::time(nullptr);
  struct tm parts;
  char text[32] = "1970-01-01T00:00:00Z";
  if (::gmtime_r(&now, &parts)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

class EventFolderService : public EventService {
 public:
  bool IsRemoteLaunchAgentRunning() override {
    std::string content;
    FileSystem* file_system = FileSystem::Default();
    std::string pid_path = RemoteLaunchAgentPidPath();
    if (pid_path.empty() || !file_system->Exists(pid_path) || !file_system->ReadFile(pid_path, &content, 64)) return false;
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r' || content.back() == ' ')) {
      content.pop_back();
    }
    unsigned long long pid = 0;
    if (!ParseNumber(content, 0x7FFFFFFF, &pid) || pid == 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
  }

  LONG ReportEvent(const ZelEventRecord& record) override {
    if (record.dwSize != kZelEventRecordSize || record.dwTextLength >= kZelEventTextSize) {
      return ERROR_INVALID_PARAMETER;
    }
    std::string text;
    if (record.lpszText) {
      // Reads no further than the length the record claims, and its terminating zero.
      if (strnlen(record.lpszText, record.dwTextLength + 1) != record.dwTextLength) return ERROR_INVALID_PARAMETER;
      text.assign(record.lpszText, record.dwTextLength);
    } else if (record.dwTextLength != 0) {
      return ERROR_INVALID_PARAMETER;
    }
    std::string line = UtcNow() + "\t" + std::to_string(::getpid()) + "\t" + std::to_string(record.dwCode) + "\t" +
                       std::to_string(record.dwType) + "\t" + Escape(text) + "\n";
    std::string log_path = EventLogPath();
    if (log_path.empty()) return ERROR_PATH_NOT_FOUND;
    int descriptor = FileSystem::Default()->OpenFile(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) return ErrorCodeFromErrno(-descriptor);
    // One write per line: appends of several processes never interleave within a line.
    ssize_t written = ::write(descriptor, line.data(), line.size());
    int write_error = errno;
    // Some file systems report a failed write only when the file is closed.
    const bool closed = ::close(descriptor) == 0 || errno == EINTR;
    if (written == static_cast<ssize_t>(line.size())) return closed ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    return written < 0 ? ErrorCodeFromErrno(write_error) : ERROR_WRITE_FAULT;
  }
};

EventFolderService event_folder_service;
std::atomic<EventService*> installed_service{nullptr};

}  // namespace

EventService* EventService::Default() {
  EventService* service = installed_service.load();
  return service ? service : &event_folder_service;
}

void EventService::SetDefault(EventService* service) { installed_service.store(service); }

LONG ZelEventReportEvent(const ZelEventRecord* record) {
  return record ? EventService::Default()->ReportEvent(*record) : ERROR_INVALID_PARAMETER;
}

BOOL ZelEventIsRemLaunchAgentRunning() { return EventService::Default()->IsRemoteLaunchAgentRunning() ? TRUE : FALSE; }

namespace {

std::string ServiceFile(const char* name) {
  std::string folder = Settings::ServiceFolder(kServiceFolder);
  return folder.empty() ? std::string() : folder + "/" + name;
}

}  // namespace

std::string EventLogPath() { return ServiceFile("events.log"); }

std::string RemoteLaunchAgentPidPath() { return ServiceFile("remote_launch_agent.pid"); }

bool ReadEventLog(std::vector<EventLogEntry>* entries, int* skipped) {
  entries->clear();
  if (skipped) *skipped = 0;
  FileSystem* file_system = FileSystem::Default();
  std::string path = EventLogPath();
  if (path.empty()) return false;
  if (!file_system->Exists(path)) return true;
  std::string content;
  if (!file_system->ReadFile(path, &content)) return false;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    EventLogEntry entry;
    if (ParseEntry(line, &entry)) {
      entries->push_back(std::move(entry));
    } else if (skipped) {
      ++*skipped;
    }
  }
  return true;
}

}  // namespace platform
