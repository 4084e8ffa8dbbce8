// Text export and archives of a configuration of 10,000 items (500 groups of 20), against plain
// stdio on the same bytes in the same run. Two configurations: "Local" items name a program of this
// machine (/usr/bin/env), so that loading each item looks its program and icon up on the machine
// (the item brings its paths into local form: two stat calls); "Shared" items name it on a server
// share, the form a store keeps, which is taken as it is. Cases (<kind> is Local or Shared):
//   Export10000/*                Library: the Local report written into memory, then to a file in
//                                one write (as tavctl export does). Baseline: fwrite of its bytes.
//   ArchiveSave<kind>10000/*     Library: the archive file written (SaveConfigurationFile).
//                                Baseline: fwrite of the same archive bytes.
//   ArchiveLoad<kind>10000/*     Library: the configuration loaded from that file. Baseline: fread.
//   ArchiveRoundTrip<kind>10000/*  save then load, against fwrite then fread.
// Both sides of a write end with fsync, as the archive file is synced before it replaces the old
// one. Each case reports its bytes per second. Goal: the archive round trip within 5 times the
// plain write and read of its bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "config_builder.h"
#include "delivery/config_archive.h"
#include "platform/settings.h"
#include "ratio_reporter.h"

namespace {

constexpr int kItems = 10000;
constexpr int kItemsPerGroup = 20;

// One configuration of the benchmark with its report and archive bytes.
struct Variant {
  std::unique_ptr<CApplicationObj> application;
  std::unique_ptr<CConfigurationObj> config;
  std::vector<BYTE> report;
  std::vector<BYTE> archive;

  Variant(const char* name, const char* program) {
    application = std::make_unique<CApplicationObj>();
    application->SetName("Editor");
    application->m_IconPath = program;
    application->AddTarget(new CTargetObj(program, nullptr));
    config = bench::BuildConfiguration(name, kItems, kItemsPerGroup, *application, "An item of the benchmark");
    config->SetId(1);
    CMemFile report_file;
    config->Export(report_file, 0);
    report = report_file.GetData();
    CMemFile archive_file;
    if (!delivery::StoreConfiguration(*config, archive_file, nullptr)) std::abort();
    archive = archive_file.GetData();
    std::printf("%s: report %zu bytes, archive %zu bytes\n", name, report.size(), archive.size());
  }
};

enum Kind { kLocal = 0, kShared = 1 };

struct Sample {
  std::string folder;
  std::vector<Variant> variants;

  Sample() {
    char pattern[] = "/tmp/tavobj-bench-XXXXXX";
    folder = mkdtemp(pattern);
    platform::Settings::SetRoot(folder + "/root");
    variants.emplace_back("Local", "/usr/bin/env");
    variants.emplace_back("Shared", "\\\\APPSERVER\\TOOLS\\env");
  }
  ~Sample() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string File(const char* name) const { return folder + "/" + name; }
};

Sample& TheSample() {
  static Sample sample;
  return sample;
}

Variant& TheVariant(Kind kind) { return TheSample().variants[kind]; }

void PlainWrite(const std::string& path, const std::vector<BYTE>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0 ||
      ::fsync(fileno(file)) != 0 || std::fclose(file) != 0) {
    std::abort();
  }
}

void PlainRead(const std::string& path, std::vector<BYTE>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) std::abort();
  bytes->resize(std::filesystem::file_size(path));
  if (std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) std::abort();
  std::fclose(file);
  benchmark::DoNotOptimize(bytes->data());
}

void SaveArchive(Kind kind, const std::string& path) {
  if (!delivery::SaveConfigurationFile(*TheVariant(kind).config, path.c_str(), nullptr)) std::abort();
}

// Loads the archive; the tree is deleted outside the timing (a load is not a load and a delete).
void LoadArchive(benchmark::State& state, const std::string& path) {
  std::unique_ptr<CConfigurationObj> loaded = delivery::LoadConfigurationFile(path.c_str(), nullptr);
  if (!loaded) std::abort();
  benchmark::DoNotOptimize(loaded.get());
  state.PauseTiming();
  loaded.reset();
  state.ResumeTiming();
}

void CountBytes(benchmark::State& state, const std::vector<BYTE>& bytes, int times = 1) {
  state.SetBytesProcessed(state.iterations() * times * static_cast<int64_t>(bytes.size()));
}

void ExportLibrary(benchmark::State& state) {
  Variant& variant = TheVariant(kLocal);
  const std::string path = TheSample().File("report.txt");
  for (auto _ : state) {
    CMemFile report;
    variant.config->Export(report, 0);
    PlainWrite(path, report.GetData());
  }
  CountBytes(state, variant.report);
}

void ExportBaseline(benchmark::State& state) {
  const std::string path = TheSample().File("report-plain.txt");
  for (auto _ : state) PlainWrite(path, TheVariant(kLocal).report);
  CountBytes(state, TheVariant(kLocal).report);
}

template <Kind kind>
void SaveLibrary(benchmark::State& state) {
  const std::string path = TheSample().File("save.arc");
  for (auto _ : state) SaveArchive(kind, path);
  CountBytes(state, TheVariant(kind).archive);
}

template <Kind kind>
void SaveBaseline(benchmark::State& state) {
  const std::string path = TheSample().File("save-plain.arc");
  for (auto _ : state) PlainWrite(path, TheVariant(kind).archive);
  CountBytes(state, TheVariant(kind).archive);
}

template <Kind kind>
void LoadLibrary(benchmark::State& state) {
  const std::string path = TheSample().File("load.arc");
  PlainWrite(path, TheVariant(kind).archive);
  for (auto _ : state) LoadArchive(state, path);
  CountBytes(state, TheVariant(kind).archive);
}

template <Kind kind>
void LoadBaseline(benchmark::State& state) {
  const std::string path = TheSample().File("load-plain.arc");
  PlainWrite(path, TheVariant(kind).archive);
  std::vector<BYTE> bytes;
  for (auto _ : state) PlainRead(path, &bytes);
  CountBytes(state, TheVariant(kind).archive);
}

template <Kind kind>
void RoundTripLibrary(benchmark::State& state) {
  const std::string path = TheSample().File("round.arc");
  for (auto _ : state) {
    SaveArchive(kind, path);
    LoadArchive(state, path);
  }
  CountBytes(state, TheVariant(kind).archive, 2);
}

template <Kind kind>
void RoundTripBaseline(benchmark::State& state) {
  const std::string path = TheSample().File("round-plain.arc");
  std::vector<BYTE> bytes;
  for (auto _ : state) {
    PlainWrite(path, TheVariant(kind).archive);
    PlainRead(path, &bytes);
  }
  CountBytes(state, TheVariant(kind).archive, 2);
}

}  // namespace

BENCHMARK(ExportLibrary)->Name("Export10000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(ExportBaseline)->Name("Export10000/Baseline")->Unit(benchmark::kMillisecond);
#define ARCHIVE_CASES(kind, label)                                                                            \
  BENCHMARK(SaveLibrary<kind>)->Name("ArchiveSave" label "10000/Library")->Unit(benchmark::kMillisecond);      \
  BENCHMARK(SaveBaseline<kind>)->Name("ArchiveSave" label "10000/Baseline")->Unit(benchmark::kMillisecond);    \
  BENCHMARK(LoadLibrary<kind>)->Name("ArchiveLoad" label "10000/Library")->Unit(benchmark::kMillisecond);      \
  BENCHMARK(LoadBaseline<kind>)->Name("ArchiveLoad" label "10000/Baseline")->Unit(benchmark::kMillisecond);    \
  BENCHMARK(RoundTripLibrary<kind>)->Name("ArchiveRoundTrip" label "10000/Library")->Unit(benchmark::kMillisecond); \
  BENCHMARK(RoundTripBaseline<kind>)->Name("ArchiveRoundTrip" label "10000/Baseline")->Unit(benchmark::kMillisecond)
ARCHIVE_CASES(kLocal, "Local");
ARCHIVE_CASES(kShared, "Shared");

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv); }
