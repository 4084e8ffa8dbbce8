// A second process on a configuration store, for the tests of the whole-configuration operations.
// Commands (one per run):
//   write-loop PATH ID COUNT   restores configuration ID, then COUNT times (0: until killed) sets
//                              every item's description to the number of the revision about to be
//                              saved and saves; prints "ready" first, then "saved <revision>" after
//                              each save, or "failed <status>" and stops
//   hold-write PATH MS         takes the store's write lock, prints "locked", holds it MS ms
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/config_builder.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/tav_database.h"
#include "tavobj/zel_lock.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int WriteLoop(CTavDatabase* database, DWORD id, long count) {
  CConfigurationObj config;
  config.Restore(database, id);
  if (!config.IsValid() || database->GetLastError() != 0) {
    Say("failed " + std::to_string(database->GetLastError()));
    return 3;
  }
  Say("ready");
  for (long round = 0; count == 0 || round < count; ++round) {
    const std::string next = std::to_string(config.GetRevision() + 1);
    bench::ForEachItem(&config, [&](CItemObj* item) { item->m_Description = next.c_str(); });
    config.Save(database);
    if (database->GetLastError() != 0) {
      Say("failed " + std::to_string(database->GetLastError()));
      return 4;
    }
    Say("saved " + std::to_string(config.GetRevision()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 64;
  const std::string command = argv[1];
  CTavDatabase database;
  if (!database.Open(argv[2], 0, 0)) return 2;
  if (command == "write-loop" && argc == 5) return WriteLoop(&database, std::strtoul(argv[3], nullptr, 10), std::atol(argv[4]));
  if (command == "hold-write") {
    CZelLock lock(&database);
    if (!lock.IsLocked()) return 4;
    Say("locked");
    usleep(static_cast<useconds_t>(std::atol(argv[3])) * 1000);
    return 0;
  }
  return 64;
}
