#include "support/echo_record.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/temp_dir.h"

namespace test {

EchoFile::EchoFile(std::string file) : file_(std::move(file)) { ::setenv("TAVOBJ_ECHO_FILE", file_.c_str(), 1); }

EchoFile::~EchoFile() { ::unsetenv("TAVOBJ_ECHO_FILE"); }

bool EchoFile::Exists() const { return ::access(file_.c_str(), F_OK) == 0; }

bool EchoFile::Wait(EchoRecord* record, int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!Exists()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ParseEchoRecord(TempDir::ReadFile(file_), record);
}

bool ParseEchoRecord(const std::string& text, EchoRecord* record) {
  *record = EchoRecord{};
  size_t at = 0;
  while (at < text.size()) {
    size_t space = text.find(' ', at), colon = text.find(':', at);
    if (space == std::string::npos || colon == std::string::npos || colon < space) return false;
    std::string tag = text.substr(at, space - at);
    size_t length = std::strtoul(text.substr(space + 1, colon - space - 1).c_str(), nullptr, 10);
    if (colon + 1 + length + 1 > text.size() || text[colon + 1 + length] != '\n') return false;
    std::string value = text.substr(colon + 1, length);
    at = colon + 1 + length + 1;
    if (tag == "cwd") {
      record->cwd = value;
    } else if (tag == "fds") {
      record->fds = value;
    } else if (tag == "arg") {
      record->argv.push_back(value);
    } else if (tag == "handoff") {
      record->handoff = value;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace test
