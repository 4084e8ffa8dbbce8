// A stand-in for the suite's metering program. Started as "<program> /TAV:<hand-off file>", it
// records its arguments and the hand-off file's text into the file named by TAVOBJ_ECHO_FILE
// (fields "arg" and "handoff", format of tests/support/echo_record.h), then acknowledges the
// hand-off by deleting the file, unless TAVOBJ_METER_KEEP is set: then it exits leaving the file,
// as a metering program that failed would.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void AddField(std::string* record, const char* tag, const std::string& value) {
  *record += std::string(tag) + ' ' + std::to_string(value.size()) + ':' + value + '\n';
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = std::getenv("TAVOBJ_ECHO_FILE");
  if (!file || !*file) return 2;
  std::string record, hand_off;
  for (int i = 0; i < argc; ++i) {
    AddField(&record, "arg", argv[i]);
    if (std::strncmp(argv[i], "/TAV:", 5) == 0) hand_off = argv[i] + 5;
  }
  std::ifstream in(hand_off, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  AddField(&record, "handoff", text.str());

  std::string partial = std::string(file) + ".partial";
  std::ofstream(partial, std::ios::binary) << record;
  if (std::rename(partial.c_str(), file) != 0) return 4;
  if (!std::getenv("TAVOBJ_METER_KEEP") && !hand_off.empty()) ::unlink(hand_off.c_str());
  return 0;
}
