// A second process on a configuration store, for the tests of the whole-configuration operations.
// Commands (one per run):
//   write-loop PATH ID COUNT   restores configuration ID, then COUNT times (0: until killed) sets
//                              every item's description to the number of the revision about to be
//                              saved and saves; prints "ready" first, then "saved <revision>" after
//                              each save, or "failed <status>" and stops
//   read-loop PATH ID          restores configuration ID until a restore fails: prints "ready" first,
//                              then "restored <revision>" after each restore, then "failed <status>"
//   churn PATH ITEMS           appends a new configuration of ITEMS items and removes it again until
//                              an operation fails: prints "ready" first, then "appended" and
//                              "removed" after each, then "failed <status>"
//   hold-write PATH MS         takes the store's write lock, prints "locked", holds it MS ms
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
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

int ReadLoop(CTavDatabase* database, DWORD id) {
  Say("ready");
  while (true) {
    CConfigurationObj config;
    config.Restore(database, id);
    if (database->GetLastError() != 0) break;
    Say("restored " + std::to_string(config.GetRevision()));
  }
  Say("failed " + std::to_string(database->GetLastError()));
  return 4;
}

int Churn(CTavDatabase* database, int items) {
  std::unique_ptr<CApplicationObj> application = bench::StoreApplication(database, "Churn", "/bin/sh");
  Say("ready");
  for (int round = 1;; ++round) {
    std::unique_ptr<CConfigurationObj> config =
        bench::BuildConfiguration("Churn " + std::to_string(round), items, 50, *application);
    config->Append(database);
    if (database->GetLastError() != 0) break;
    Say("appended");
    config->Remove(database);
    if (database->GetLastError() != 0) break;
    Say("removed");
  }
  Say("failed " + std::to_string(database->GetLastError()));
  return 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 64;
  const std::string command = argv[1];
  CTavDatabase database;
  if (!database.Open(argv[2], 0, 0)) return 2;
  if (command == "write-loop" && argc == 5) return WriteLoop(&database, std::strtoul(argv[3], nullptr, 10), std::atol(argv[4]));
  if (command == "read-loop") return ReadLoop(&database, std::strtoul(argv[3], nullptr, 10));
  if (command == "churn") return Churn(&database, std::atoi(argv[3]));
  if (command == "hold-write") {
    CZelLock lock(&database);
    if (!lock.IsLocked()) return 4;
    Say("locked");
    usleep(static_cast<useconds_t>(std::atol(argv[3])) * 1000);
    return 0;
  }
  return 64;
}
