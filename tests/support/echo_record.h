// What the test programs echo_args and meter_stub record about their start.
//
// A record is a sequence of fields, each "<tag> <byte count>:<bytes>\n": "cwd" (working folder),
// "fds" (open descriptors, comma-separated), "arg" (one per argument, argv[0] first) and
// "handoff" (the text of a metering hand-off file). The programs write it to the file named by
// the environment variable TAVOBJ_ECHO_FILE.
#ifndef TAVOBJ_TESTS_SUPPORT_ECHO_RECORD_H_
#define TAVOBJ_TESTS_SUPPORT_ECHO_RECORD_H_

#include <string>
#include <vector>

namespace test {

struct EchoRecord {
  std::string cwd;
  std::string fds;
  std::vector<std::string> argv;
  std::string handoff;
};

// Sets TAVOBJ_ECHO_FILE to `file` for the children this process starts, and removes it again.
class EchoFile {
 public:
  explicit EchoFile(std::string file);
  ~EchoFile();
  EchoFile(const EchoFile&) = delete;
  EchoFile& operator=(const EchoFile&) = delete;

  const std::string& path() const { return file_; }
  // Waits up to `timeout_ms` for a child's record and parses it; false when none came or it is
  // malformed.
  bool Wait(EchoRecord* record, int timeout_ms = 20000) const;
  // True when a record is there now.
  bool Exists() const;

 private:
  std::string file_;
};

// Parses a record; false when it is malformed.
bool ParseEchoRecord(const std::string& text, EchoRecord* record);

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_ECHO_RECORD_H_
