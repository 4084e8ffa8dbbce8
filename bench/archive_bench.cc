// Text export and archives of a configuration of 10,000 items (500 groups of 20), against plain
// stdio on the same bytes in the same run. Cases:
//   Export10000/*        Library: the report written into memory, then to a file in one write (as
//                        tavctl export does). Baseline: fwrite of the same report bytes.
//   ArchiveSave10000/*   Library: the archive file written (SaveConfigurationFile). Baseline: fwrite
//                        of the same archive bytes.
//   ArchiveLoad10000/*   Library: the configuration loaded from that file. Baseline: fread of it.
//   ArchiveRoundTrip10000/*  save then load, against fwrite then fread.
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

struct Sample {
  std::string folder;
  std::unique_ptr<CApplicationObj> application;
  std::unique_ptr<CConfigurationObj> config;
  std::vector<BYTE> report;
  std::vector<BYTE> archive;

  Sample() {
    char pattern[] = "/tmp/tavobj-bench-XXXXXX";
    folder = mkdtemp(pattern);
    platform::Settings::SetRoot(folder + "/root");
    application = std::make_unique<CApplicationObj>();
    application->SetName("Editor");
    application->m_IconPath = "/usr/bin/env";
    application->AddTarget(new CTargetObj("/usr/bin/env", nullptr));
    config = bench::BuildConfiguration("Bench", kItems, kItemsPerGroup, *application, "An item of the benchmark");
    config->SetId(1);
    CMemFile report_file;
    config->Export(report_file, 0);
    report = report_file.GetData();
    CMemFile archive_file;
    if (!delivery::StoreConfiguration(*config, archive_file, nullptr)) std::abort();
    archive = archive_file.GetData();
    std::printf("report %zu bytes, archive %zu bytes\n", report.size(), archive.size());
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

void SaveArchive(const std::string& path) {
  if (!delivery::SaveConfigurationFile(*TheSample().config, path.c_str(), nullptr)) std::abort();
}

void LoadArchive(const std::string& path) {
  std::unique_ptr<CConfigurationObj> loaded = delivery::LoadConfigurationFile(path.c_str(), nullptr);
  if (!loaded) std::abort();
  benchmark::DoNotOptimize(loaded.get());
}

void ExportLibrary(benchmark::State& state) {
  Sample& sample = TheSample();
  const std::string path = sample.File("report.txt");
  for (auto _ : state) {
    CMemFile report;
    sample.config->Export(report, 0);
    PlainWrite(path, report.GetData());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.report.size()));
}

void ExportBaseline(benchmark::State& state) {
  Sample& sample = TheSample();
  const std::string path = sample.File("report-plain.txt");
  for (auto _ : state) PlainWrite(path, sample.report);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.report.size()));
}

void SaveLibrary(benchmark::State& state) {
  const std::string path = TheSample().File("save.arc");
  for (auto _ : state) SaveArchive(path);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TheSample().archive.size()));
}

void SaveBaseline(benchmark::State& state) {
  const std::string path = TheSample().File("save-plain.arc");
  for (auto _ : state) PlainWrite(path, TheSample().archive);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TheSample().archive.size()));
}

void LoadLibrary(benchmark::State& state) {
  const std::string path = TheSample().File("load.arc");
  PlainWrite(path, TheSample().archive);
  for (auto _ : state) LoadArchive(path);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TheSample().archive.size()));
}

void LoadBaseline(benchmark::State& state) {
  const std::string path = TheSample().File("load-plain.arc");
  PlainWrite(path, TheSample().archive);
  std::vector<BYTE> bytes;
  for (auto _ : state) PlainRead(path, &bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TheSample().archive.size()));
}

void RoundTripLibrary(benchmark::State& state) {
  const std::string path = TheSample().File("round.arc");
  for (auto _ : state) {
    SaveArchive(path);
    LoadArchive(path);
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(TheSample().archive.size()));
}

void RoundTripBaseline(benchmark::State& state) {
  const std::string path = TheSample().File("round-plain.arc");
  std::vector<BYTE> bytes;
  for (auto _ : state) {
    PlainWrite(path, TheSample().archive);
    PlainRead(path, &bytes);
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(TheSample().archive.size()));
}

}  // namespace

BENCHMARK(ExportLibrary)->Name("Export10000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(ExportBaseline)->Name("Export10000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveLibrary)->Name("ArchiveSave10000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBaseline)->Name("ArchiveSave10000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLibrary)->Name("ArchiveLoad10000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBaseline)->Name("ArchiveLoad10000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripLibrary)->Name("ArchiveRoundTrip10000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(RoundTripBaseline)->Name("ArchiveRoundTrip10000/Baseline")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv); }
