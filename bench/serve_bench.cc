// The web console serving a configuration's tree, against the library calls that the tree is made
// of, in the same run, on the same store file (a configuration of N items in groups of 50):
//   Tree<N>/Library    one GET /api/configs/ID/tree answered by `tavctl serve` (built beside this
//                      bench) over loopback: restore, image lists, tree control, JSON, HTTP;
//   Tree<N>/Baseline   the restore and the fill alone in this process: CConfigurationObj::Restore,
//                      PopulateImageList and PopulateTreeControl into in-memory controls.
// Goal: within 1.5x of the baseline at 10,000 items.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config_builder.h"
#include "nodes_store.h"
#include "platform/settings.h"
#include "ratio_reporter.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/image_list.h"
#include "tavobj/platform/tree_ctrl.h"
#include "tavobj/tav_database.h"

extern char** environ;

namespace {

constexpr int kPerGroup = 50;

// `tavctl serve` over the run's store, on a free loopback port, stopped at exit.
class ConsoleProcess {
 public:
  explicit ConsoleProcess(const std::string& store) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    std::string program = TAVCTL_PROGRAM;
    std::vector<std::string> args = {program, "serve", "--store", store, "--listen", "127.0.0.1:0"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    // "tavctl serve: http://127.0.0.1:PORT/#token=TOKEN"
    std::string line;
    char c;
    while (line.size() < 512 && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(pipe_fds[0]);
    const std::string prefix = "tavctl serve: http://127.0.0.1:";
    const size_t token = line.find("#token=");
    if (line.rfind(prefix, 0) != 0 || token == std::string::npos) return;
    port_ = std::atoi(line.c_str() + prefix.size());
    token_ = line.substr(token + 7);
  }
  ~ConsoleProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_default_headers({{"X-Tav-Token", token_}});
    client->set_keep_alive(true);
    client->set_read_timeout(120, 0);
    return client;
  }
  bool running() const { return port_ > 0; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

struct Setting {
  std::string store = bench::RunFolder() + "/DESKTOPS.TAV";
  CTavDatabase database;
  std::unique_ptr<CApplicationObj> application;
  std::unique_ptr<ConsoleProcess> console;

  Setting() {
    // The console's platform layer and this one share the run's folder.
    ::setenv("TAVOBJ_ROOT", bench::RunFolder().c_str(), 1);
    platform::Settings::SetRoot(bench::RunFolder());
    if (!database.Open(store.c_str(), 0, 0)) std::abort();
    application = bench::StoreApplication(&database, "Tool", "/usr/bin/env");
    console = std::make_unique<ConsoleProcess>(store);
  }
};

Setting& TheSetting() {
  static Setting setting;
  return setting;
}

// The Id of the stored configuration of `items` items, appended on first use.
DWORD ConfigurationOf(int items) {
  static std::map<int, DWORD> stored;
  auto found = stored.find(items);
  if (found != stored.end()) return found->second;
  std::unique_ptr<CConfigurationObj> config =
      bench::BuildConfiguration("Bench " + std::to_string(items), items, kPerGroup, *TheSetting().application);
  config->Append(&TheSetting().database);
  if (TheSetting().database.GetLastError() != kZdbOk) std::abort();
  return stored[items] = config->GetId();
}

void Library(benchmark::State& state, int items) {
  const DWORD id = ConfigurationOf(items);
  if (!TheSetting().console->running()) return state.SkipWithError("tavctl serve did not start");
  std::unique_ptr<httplib::Client> client = TheSetting().console->Client();
  const std::string path = "/api/configs/" + std::to_string(id) + "/tree";
  for (auto _ : state) {
    httplib::Result reply = client->Get(path.c_str());
    if (!reply || reply->status != 200) return state.SkipWithError("the tree request failed");
    benchmark::DoNotOptimize(reply->body.data());
  }
}

void Baseline(benchmark::State& state, int items) {
  const DWORD id = ConfigurationOf(items);
  for (auto _ : state) {
    CConfigurationObj config;
    config.Restore(&TheSetting().database, id);
    CImageList large, small;
    large.Create(kLargeIconSize, kLargeIconSize, ILC_COLOR32 | ILC_MASK, 16, 16);
    small.Create(kSmallIconSize, kSmallIconSize, ILC_COLOR32 | ILC_MASK, 16, 16);
    config.PopulateImageList(&large, &small, 0);
    CTreeCtrl tree;
    benchmark::DoNotOptimize(config.PopulateTreeControl(&tree, TVI_ROOT, 1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int items : {1000, 10000}) {
    const std::string name = "Tree" + std::to_string(items);
    benchmark::RegisterBenchmark((name + "/Library").c_str(), Library, items)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/Baseline").c_str(), Baseline, items)->Unit(benchmark::kMillisecond);
  }
  return bench::RunWithRatios(argc, argv);
}
