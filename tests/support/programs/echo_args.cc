// Records how it was started, for the process and execution tests: its working folder, the
// descriptors it inherited and every argument, byte for byte, into the file named by the
// environment variable TAVOBJ_ECHO_FILE (see tests/support/echo_record.h for the format). The
// record is written beside the file and renamed over it, so a reader never sees half of it.
// Exits with the status given in TAVOBJ_ECHO_EXIT (default 0).
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void AddField(std::string* record, const char* tag, const std::string& value) {
  *record += tag;
  *record += ' ';
  *record += std::to_string(value.size());
  *record += ':';
  *record += value;
  *record += '\n';
}

std::string OpenDescriptors() {
  std::string list;
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return list;
  int own = ::dirfd(folder);
  while (struct dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    if (!list.empty()) list += ',';
    list += entry->d_name;
  }
  ::closedir(folder);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = std::getenv("TAVOBJ_ECHO_FILE");
  if (!file || !*file) return 2;
  std::string record;
  char folder[4096];
  AddField(&record, "cwd", ::getcwd(folder, sizeof folder) ? folder : "");
  AddField(&record, "fds", OpenDescriptors());
  for (int i = 0; i < argc; ++i) AddField(&record, "arg", argv[i]);

  std::string partial = std::string(file) + ".partial";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return 3;
  bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
  if (std::fclose(out) != 0 || !written || std::rename(partial.c_str(), file) != 0) return 4;
  const char* status = std::getenv("TAVOBJ_ECHO_EXIT");
  return status ? std::atoi(status) : 0;
}
