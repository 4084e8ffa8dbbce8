/*
 * Registers and runs the whole-configuration benchmarks. Each operation and size gets two bodies:
 * a library body driving CConfigurationObj on a CTavDatabase, and a baseline body driving the same
 * rows through ConfigRowStore. One Fixture is built lazily on first use, from the maker stored at
 * registration. It fills both sides with the pool's application and one configuration per size,
 * and keeps their Ids for the Restore and Save bodies. RawOf turns an in-memory configuration into
 * the rows the baseline writes. Append and Remove pause timing around setup and cleanup, so each
 * iteration times one operation on a fresh configuration.
 */
#include "config_cases.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include <benchmark/benchmark.h>

#include "config_builder.h"
#include "nodes_store.h"
#include "platform/settings.h"
#include "tavobj/tav_database.h"

namespace bench {

namespace {

// The index into this list also picks the row of `bodies` in RegisterConfigurationBenchmarks, so
// the two must keep the same order; the scaling print builds its case names from it too.
const char* const kOperations[] = {"Restore", "Save", "Append", "Remove"};

// config_id and parent_id stay 0 here; AppendNodeRows sets them when the rows are appended.
NodeRow NodeRowOf(const CNodeObj& node) {
  NodeRow row;
  row.id = node.GetId();
  row.ordinal = node.GetOrdinal();
  row.type = node.m_Type;
  row.name = node.GetName().c_str();
  row.description = node.m_Description.c_str();
  row.show_mode = node.m_ShowMode;
  row.network_mask = node.m_NetworkMask;
  row.icon_path = node.m_IconPath.c_str();
  row.icon_index = node.m_IconIndex;
  row.hot_key = node.m_HotKey;
  row.help_text = node.m_HelpText.c_str();
  return row;
}

TargetRow TargetRowOf(const CTargetObj& target) {
  TargetRow row;
  row.id = target.GetId();
  // The target's name is what the Targets row stores as its command line.
  row.command_line = target.GetName().c_str();
  row.hash = target.m_Hash;
  row.ordinal = target.GetOrdinal();
  row.platform = target.m_Platform;
  row.machine = target.m_Machine;
  row.version = target.m_Version.c_str();
  row.byte_count = target.m_ByteCount;
  return row;
}

// The rows of `group` and everything below it.
RawNode RawGroupOf(CGroupObj& group) {
  // Groups recurse; every other child is taken as an item. Children keep their list order, which
  // is the order AppendNodeRows later hands out Ids in.
  RawNode raw;
  raw.node = NodeRowOf(group);
  raw.group.id = group.GetId();
  raw.group.left = group.m_Left;
  raw.group.top = group.m_Top;
  raw.group.right = group.m_Right;
  raw.group.bottom = group.m_Bottom;
  raw.group.z_order = group.m_ZOrder;
  raw.group.platform_mask = group.m_PlatformMask;
  CObList* nodes = group.GetNodes();
  for (POSITION position = nodes->GetHeadPosition(); position;) {
    auto* child = static_cast<CNodeObj*>(nodes->GetNext(position));
    if (child->IsKindOf(RUNTIME_CLASS(CGroupObj))) {
      raw.children.push_back(RawGroupOf(*static_cast<CGroupObj*>(child)));
      continue;
    }
    auto* item = static_cast<CItemObj*>(child);
    RawNode& leaf = raw.children.emplace_back();
    leaf.node = NodeRowOf(*item);
    // Brace order follows ItemRow's fields: id, app_id, arguments, prompt_for_args,
    // startup_folder, meter, load_leveling.
    leaf.item = {item->GetId(), item->m_AppId, item->m_Arguments.c_str(), item->m_PromptForArgs,
                 item->m_StartupFolder.c_str(), item->m_Meter, item->m_LoadLeveling};
    CObList* targets = item->GetTargets();
    for (POSITION at = targets->GetHeadPosition(); at;) {
      leaf.targets.push_back(TargetRowOf(*static_cast<CTargetObj*>(targets->GetNext(at))));
    }
  }
  return raw;
}

// The rows of a configuration as the library would store them.
RawConfiguration RawOf(CConfigurationObj& config) {
  config.MakeDefaultGroups(0);  // as the library's Append does first
  RawConfiguration raw;
  raw.desktop.guid = config.GetZelOid();
  raw.desktop.name = config.GetName().c_str();
  raw.desktop.active = static_cast<WORD>(config.IsActive());
  raw.desktop.roaming = static_cast<WORD>(config.IsRoaming());
  raw.desktop.local = static_cast<WORD>(config.IsLocal());
  raw.desktop.hash = config.GetName().Hash();
  // The configuration is itself the root group; desktop.id is left for AppendRaw to fill from the
  // root's new Id.
  raw.root = RawGroupOf(config);
  return raw;
}

// The two sides with the pool's application and one stored configuration of each size.
class Fixture {
 public:
  // The application's targets go into the baseline first, under the library's Ids, so the Links
  // rows that AppendRaw writes for every item name Targets rows that exist. Each size is then
  // appended to the library, and the same object is turned into rows for the baseline, so both
  // sides store the same content.
  explicit Fixture(ConfigurationSides sides) : sides_(std::move(sides)) {
    if (!database_.Open(sides_.store.c_str(), 0, 0)) Fail("cannot open the store");
    application_ = StoreApplication(&database_, "Editor", TAVOBJ_TEST_DATA_DIR "/exe/app32.exe");
    ConfigRowStore& baseline = *sides_.baseline;
    baseline.BeginWrite();
    CObList* targets = application_->GetTargets();
    for (POSITION position = targets->GetHeadPosition(); position;) {
      baseline.InsertTarget(TargetRowOf(*static_cast<CTargetObj*>(targets->GetNext(position))));
    }
    baseline.Commit();
    for (int items : kConfigurationSizes) {
      std::unique_ptr<CConfigurationObj> config = Build(items);
      config->Append(&database_);
      // Append's outcome is read from the database's last status.
      if (database_.GetLastError() != 0) Fail("cannot append a configuration");
      library_ids_[items] = config->GetId();
      RawConfiguration raw = RawOf(*config);
      AppendRaw(baseline, raw);
      baseline_ids_[items] = raw.desktop.id;
    }
  }

  // A new configuration of `items` items with a name of its own.
  std::unique_ptr<CConfigurationObj> Build(int items) {
    // The counter keeps names distinct: the fixture's three configurations take 1 to 3, and
    // configurations built by the benchmarks continue from 4.
    return BuildConfiguration("Configuration " + std::to_string(++built_), items, kItemsPerGroup, *application_);
  }

  CTavDatabase& database() { return database_; }
  ConfigRowStore& baseline() { return *sides_.baseline; }
  // operator[] yields 0 for a size that was not built; only kConfigurationSizes are built.
  DWORD library_id(int items) { return library_ids_[items]; }
  DWORD baseline_id(int items) { return baseline_ids_[items]; }

 private:
  [[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "config benchmarks: %s: %s (status %u)\n", what, sides_.store.c_str(),
                 database_.GetLastError());
    std::abort();
  }

  ConfigurationSides sides_;
  CTavDatabase database_;
  std::unique_ptr<CApplicationObj> application_;
  std::map<int, DWORD> library_ids_, baseline_ids_;
  int built_ = 0;
};

// Set by RegisterConfigurationBenchmarks before any benchmark runs, and called once by TheFixture.
std::function<ConfigurationSides()>& SidesMaker() {
  static std::function<ConfigurationSides()> make;
  return make;
}

Fixture& TheFixture() {
  // Built on the first call from a benchmark body. The settings root is set before the sides are
  // made, as the header promises; the returned prvalue initializes the static directly.
  static Fixture fixture = [] {
    platform::Settings::SetRoot(RunFolder());
    return Fixture(SidesMaker()());
  }();
  return fixture;
}

// False (and the benchmark marked failed) when the library's last operation failed.
bool LibraryDone(benchmark::State& state, CZelDatabase& database) {
  // Callers break out of their loop after a failure.
  if (database.GetLastError() == 0) return true;
  state.SkipWithError(("the library failed with status " + std::to_string(database.GetLastError())).c_str());
  return false;
}

// Used to check that Restore brought back every item.
int ItemsOf(CConfigurationObj& config) {
  int items = 0;
  ForEachItem(&config, [&](CItemObj*) { ++items; });
  return items;
}

// A fresh object each iteration, so the destruction of the restored tree falls inside the timing.
// A wrong count marks the case failed but does not end the loop.
void RestoreLibrary(benchmark::State& state, int items) {
  Fixture& fixture = TheFixture();
  const DWORD id = fixture.library_id(items);
  for (auto _ : state) {
    CConfigurationObj config;
    config.Restore(&fixture.database(), id);
    if (!LibraryDone(state, fixture.database())) break;
    if (ItemsOf(config) != items) state.SkipWithError("the configuration did not come back whole");
  }
}

void RestoreBaseline(benchmark::State& state, int items) {
  Fixture& fixture = TheFixture();
  const DWORD id = fixture.baseline_id(items);
  for (auto _ : state) {
    RawConfiguration config;
    if (!RestoreRaw(fixture.baseline(), id, &config) || CountItems(config.root) != items) {
      state.SkipWithError("the configuration did not come back whole");
    }
  }
}

// Restored once, untimed; every iteration saves the same unchanged object.
void SaveLibrary(benchmark::State& state, int items) {
  Fixture& fixture = TheFixture();
  CConfigurationObj config;
  config.Restore(&fixture.database(), fixture.library_id(items));
  for (auto _ : state) {
    config.Save(&fixture.database());
    if (!LibraryDone(state, fixture.database())) break;
  }
}

void SaveBaseline(benchmark::State& state, int items) {
  Fixture& fixture = TheFixture();
  RawConfiguration config;
  RestoreRaw(fixture.baseline(), fixture.baseline_id(items), &config);
  for (auto _ : state) SaveRaw(fixture.baseline(), config);
}

// Append and Remove: each timed operation is undone or prepared untimed.
void AppendLibrary(benchmark::State& state, int items) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CConfigurationObj> config = fixture.Build(items);
    state.ResumeTiming();
    config->Append(&fixture.database());
    state.PauseTiming();
    const bool done = LibraryDone(state, fixture.database());
    config->Remove(&fixture.database());
    state.ResumeTiming();
    if (!done) break;
  }
}

void AppendBaseline(benchmark::State& state, int items) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    state.PauseTiming();
    // AppendRaw fills config.desktop.id, which the untimed RemoveRaw uses.
    RawConfiguration config = RawOf(*fixture.Build(items));
    state.ResumeTiming();
    AppendRaw(fixture.baseline(), config);
    state.PauseTiming();
    RemoveRaw(fixture.baseline(), config.desktop.id);
    state.ResumeTiming();
  }
}

void RemoveLibrary(benchmark::State& state, int items) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CConfigurationObj> config = fixture.Build(items);
    // The Append that the timed Remove undoes is untimed.
    config->Append(&fixture.database());
    state.ResumeTiming();
    config->Remove(&fixture.database());
    if (!LibraryDone(state, fixture.database())) break;
  }
}

void RemoveBaseline(benchmark::State& state, int items) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    state.PauseTiming();
    RawConfiguration config = RawOf(*fixture.Build(items));
    AppendRaw(fixture.baseline(), config);
    state.ResumeTiming();
    RemoveRaw(fixture.baseline(), config.desktop.id);
  }
}

using Body = void (*)(benchmark::State&, int);

// ("Restore", 1000) gives "Restore/1000"; the side suffix makes "Restore/1000/Library".
std::string CaseName(const char* operation, int items) { return std::string(operation) + "/" + std::to_string(items); }

}  // namespace

void RegisterConfigurationBenchmarks(std::function<ConfigurationSides()> make_sides) {
  SidesMaker() = std::move(make_sides);
  // Rows follow kOperations; column 0 is the library side, column 1 the baseline side. This gives
  // 3 sizes × 4 operations × 2 sides = 24 cases.
  const Body bodies[][2] = {{RestoreLibrary, RestoreBaseline},
                            {SaveLibrary, SaveBaseline},
                            {AppendLibrary, AppendBaseline},
                            {RemoveLibrary, RemoveBaseline}};
  for (int items : kConfigurationSizes) {
    for (size_t operation = 0; operation < std::size(kOperations); ++operation) {
      const std::string name = CaseName(kOperations[operation], items);
      const char* const sides[] = {"/Library", "/Baseline"};
      for (int side = 0; side < 2; ++side) {
        const Body body = bodies[operation][side];
        benchmark::RegisterBenchmark((name + sides[side]).c_str(),
                                     [body, items](benchmark::State& state) {
                                       body(state, items);
                                       // Items per second then come from the iteration count times
                                       // the configuration's item count.
                                       state.SetItemsProcessed(state.iterations() * items);
                                     })
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

// The ratio is the 10,000-item time over ten times the 1,000-item time: 260 ms against 20 ms gives
// 260 / 200 = 1.30.
void PrintConfigurationScaling(const RatioReporter& reporter) {
  std::printf("\n%-24s %10s %10s\n", "per item: 10000 / 1000", "real", "cpu");
  for (const char* operation : kOperations) {
    for (const char* side : {"/Library", "/Baseline"}) {
      const RatioReporter::Times* small = reporter.TimesOf(CaseName(operation, 1000) + side);
      const RatioReporter::Times* large = reporter.TimesOf(CaseName(operation, 10000) + side);
      // A pair is skipped when either case did not run, or when its small time is not positive,
      // which would divide by zero.
      if (!small || !large || small->real <= 0 || small->cpu <= 0) continue;
      std::printf("%-24s %10.2f %10.2f\n", (std::string(operation) + side).c_str(), large->real / (10 * small->real),
                  large->cpu / (10 * small->cpu));
    }
  }
}

}  // namespace bench
