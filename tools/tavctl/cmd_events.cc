// tavctl events: the events that the library reported to the suite's event service, oldest first.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "json_view.h"
#include "options.h"
#include "platform/event_service.h"

namespace {

// The text on one line: control characters as \t, \n, \r or \xHH; everything else as it is.
std::string OneLine(const std::string& text) {
  // The byte is taken as unsigned char, so bytes of 0x80 and above are passed through unchanged;
  // only bytes below 0x20 and DEL (0x7F) are escaped.
  std::string line;
  for (unsigned char c : text) {
    if (c == '\t') {
      line += "\\t";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      // Five bytes hold the four characters of "\xHH" plus the terminator.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      line += hex;
    } else {
      line += static_cast<char>(c);
    }
  }
  return line;
}

int RunEvents(const std::vector<const char*>& raw) {
  tavctl::Arguments args;
  if (!args.Parse(raw, {tavctl::kJsonOption})) return tavctl::UsageError("events", args.Error());
  if (!args.Words().empty()) return tavctl::UsageError("events", "events takes no words");
  std::vector<platform::EventLogEntry> entries;
  int skipped = 0;
  if (!platform::ReadEventLog(&entries, &skipped)) {
    return tavctl::Failure("events", "cannot read the event log " + platform::EventLogPath());
  }
  // With --json each event becomes one JSON line, and no count or skipped-line summary is printed.
  if (args.Has(tavctl::kJsonOption.name)) {
    for (const platform::EventLogEntry& entry : entries) tavctl::PrintJsonLine(tavctl::EventJson(entry));
    return 0;
  }
  for (const platform::EventLogEntry& entry : entries) {
    char kind[32];
    if (entry.type == platform::kZelEventTypeAlert) {
      std::snprintf(kind, sizeof kind, "alert");
    } else {
      std::snprintf(kind, sizeof kind, "type %lu", static_cast<unsigned long>(entry.type));
    }
    // The code is printed twice, in hex and in decimal.
    std::printf("%s  pid %ld  %s 0x%08lX (%lu)  %s\n", entry.time.c_str(), entry.process_id, kind,
                static_cast<unsigned long>(entry.code), static_cast<unsigned long>(entry.code),
                OneLine(entry.text).c_str());
  }
  std::printf("%zu event%s\n", entries.size(), entries.size() == 1 ? "" : "s");
  // The damaged-line note is printed only when the log had lines it could not read.
  if (skipped) std::printf("%d damaged line%s skipped\n", skipped, skipped == 1 ? "" : "s");
  return 0;
}

}  // namespace

TAVCTL_COMMAND("events", "the events reported to the suite's event service (launch failures), oldest first", "[--json]",
               "tavctl events\ntavctl events --json", RunEvents);
