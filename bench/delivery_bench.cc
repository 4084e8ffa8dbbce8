// Program-menu delivery: a configuration of N items in groups of 50 delivered to the current
// user's program menu (a registry key per group, a registered smart link per item), over a fresh
// platform root of its own (in /dev/shm when there is one). Cases, each a pair (see ratio_reporter.h):
//   Scale<N>/Library    one delivery of a configuration of N items;
//   Scale<N>/Baseline   ten deliveries of a configuration of N / 10 items, the same number of items:
//                       the ratio is the time per item at N over the time per item at N / 10.
//                       Goal: within 1.3 at 10,000 items against 1,000.
//   Registry<N>/Library   one delivery of N items;
//   Registry<N>/Baseline  the same keys and values written straight through the platform's
//                         registry calls, without the object model or the smart-link component.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "config_builder.h"
#include "components/smart_link.h"
#include "platform/settings.h"
#include "ratio_reporter.h"
#include "tavobj/platform/registry.h"
#include "tavobj/registry_key.h"

namespace {

constexpr int kPerGroup = 50;
constexpr const char kRoot[] = "Software\\TavBench\\Programs";

struct Setting {
  std::string folder;
  std::unique_ptr<CApplicationObj> application;

  Setting() {
    // The registry hives live in memory when the machine has a memory file system: on a disk every
    // value written is a synchronous write, whose time would hide the delivery's own.
    char in_memory[] = "/dev/shm/tavobj-bench-XXXXXX";
    char on_disk[] = "/tmp/tavobj-bench-XXXXXX";
    const char* made = mkdtemp(in_memory);
    folder = made ? made : mkdtemp(on_disk);
    platform::Settings::SetRoot(folder);
    components::RegisterSmartLinkClass();
    CoInitialize(nullptr);
    application = std::make_unique<CApplicationObj>();
    application->SetName("Tool");
    application->m_IconPath = "D:\\BIN\\TOOL.EXE";
    auto* target = new CTargetObj;
    target->SetName("D:\\BIN\\TOOL.EXE");
    application->AddTarget(target);
  }
  ~Setting() {
    CoUninitialize();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Setting& TheSetting() {
  static Setting setting;
  return setting;
}

std::unique_ptr<CConfigurationObj> Configuration(int items) {
  return bench::BuildConfiguration("Bench", items, kPerGroup, *TheSetting().application, "Delivered item");
}

// Every delivery starts from a program menu without the keys it writes: the root key is deleted
// after it, outside the time measured.
void RemoveMenu(benchmark::State& state) {
  state.PauseTiming();
  CRegistryKey::DeleteKey(HKEY_CURRENT_USER, kRoot);
  state.ResumeTiming();
}

void Deliver(benchmark::State& state, int items, int repeats) {
  std::unique_ptr<CConfigurationObj> config = Configuration(items);
  for (auto _ : state) {
    for (int n = 0; n < repeats; ++n) {
      config->PopulateStartMenu(kRoot);
      RemoveMenu(state);
    }
  }
  state.counters["items"] = items * repeats;
}

// The values a delivery writes, written directly: a key per group with its default value, a key
// per item with its link's values.
void WriteDirectly(benchmark::State& state, int items) {
  for (auto _ : state) {
    HKEY group = nullptr;
    for (int n = 0; n < items; ++n) {
      if (n % kPerGroup == 0) {
        if (group) RegCloseKey(group);
        const std::string path = std::string(kRoot) + "\\Group " + std::to_string(n / kPerGroup + 1);
        RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &group, nullptr);
        const char value[] = "537133056,";
        RegSetValueEx(group, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
      }
      HKEY item = nullptr;
      const std::string name = "Item " + std::to_string(n + 1);
      RegCreateKeyEx(group, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &item, nullptr);
      const std::pair<const char*, std::string> texts[] = {
          {"Name", name}, {"Description", "Delivered item"}, {"HelpText", ""}, {"WorkingDirectory", ""},
          {"Arguments", ""}, {"IconPath", "D:\\BIN\\TOOL.EXE"}, {"Target-0", "D:\\BIN\\TOOL.EXE"}};
      for (const auto& [value_name, text] : texts) {
        RegSetValueEx(item, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
      }
      const std::pair<const char*, DWORD> numbers[] = {{"IconIndex", 0}, {"Flags", 0},       {"HotKey", 0},
                                                       {"ShowCommand", 1}, {"TargetCount", 1}, {"Target-0-Ordinal", 0}};
      for (const auto& [value_name, number] : numbers) {
        RegSetValueEx(item, value_name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
      }
      RegCloseKey(item);
    }
    if (group) RegCloseKey(group);
    RemoveMenu(state);
  }
  state.counters["items"] = items;
}

void BM_Scale(benchmark::State& state, int items, bool baseline) {
  TheSetting();
  if (baseline) {
    Deliver(state, items / 10, 10);
  } else {
    Deliver(state, items, 1);
  }
}

void BM_Registry(benchmark::State& state, int items, bool baseline) {
  TheSetting();
  if (baseline) {
    WriteDirectly(state, items);
  } else {
    Deliver(state, items, 1);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Scale, Scale1000_Library, 1000, false)->Name("Scale1000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, Scale1000_Baseline, 1000, true)->Name("Scale1000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, Scale10000_Library, 10000, false)
    ->Name("Scale10000/Library")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, Scale10000_Baseline, 10000, true)
    ->Name("Scale10000/Baseline")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Registry, Registry100_Library, 100, false)->Name("Registry100/Library")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Registry, Registry100_Baseline, 100, true)->Name("Registry100/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Registry, Registry1000_Library, 1000, false)
    ->Name("Registry1000/Library")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Registry, Registry1000_Baseline, 1000, true)
    ->Name("Registry1000/Baseline")
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv); }
