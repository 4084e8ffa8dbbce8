// File inspection (CPathSpec's platform, machine, version strings and icons) against a plain read
// of the same files' bytes in the same run. Cases:
//   TestData/*        every file under tests/data, each query of the case on each file;
//   Program490K/*     one program of 490 KB (a fixture with 476 KB of data appended, as
//                     installers carry): the queries that a target registration and a window make.
// The baseline of each case reads the same files whole with read(2), once per iteration.
// Goal: version strings and icons of a program at least 10 times faster than reading it whole
// each time, as the library did before it read only the bytes a query needs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include "tavobj/path.h"
#include "tavobj/platform/icon.h"

namespace {

const char* const kVersionNames[] = {"ProductName", "FileDescription", "FileVersion", "InternalName"};
constexpr std::size_t kLargeProgramSize = 490 * 1024;

struct Files {
  std::string folder;
  std::vector<std::string> test_data;
  std::string large_program;

  Files() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TAVOBJ_TEST_DATA_DIR)) {
      if (entry.is_regular_file()) test_data.push_back(entry.path().string());
    }
    char pattern[] = "/tmp/tavobj-bench-XXXXXX";
    folder = mkdtemp(pattern);
    large_program = folder + "/LARGE.EXE";
    std::filesystem::copy_file(std::string(TAVOBJ_TEST_DATA_DIR) + "/exe/app32.exe", large_program);
    std::ofstream out(large_program, std::ios::binary | std::ios::app);
    const std::size_t fixture = std::filesystem::file_size(large_program);
    out << std::string(kLargeProgramSize - fixture, '\x5A');
  }
  ~Files() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void ReadWhole(const std::string& path, std::vector<char>* buffer) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t total = 0;
  for (;;) {
    if (buffer->size() < total + 65536) buffer->resize(total + 65536);
    ssize_t got = ::read(fd, buffer->data() + total, 65536);
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer->data());
}

void Platform(const CPathSpec& path) {
  benchmark::DoNotOptimize(path.GetFileType());
  benchmark::DoNotOptimize(path.GetMachineType());
}

void Versions(const CPathSpec& path) {
  for (const char* name : kVersionNames) benchmark::DoNotOptimize(path.GetVersionInfo(name));
}

void Icons(const CPathSpec& path) {
  DestroyIcon(path.GetIcon(0, 0));
  DestroyIcon(path.GetIcon(0, 1));
}

template <void (*Query)(const CPathSpec&)>
void OnTestData(benchmark::State& state) {
  std::vector<CPathSpec> paths;
  for (const std::string& file : TheFiles().test_data) paths.emplace_back(file.c_str());
  for (auto _ : state) {
    for (const CPathSpec& path : paths) Query(path);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

template <void (*Query)(const CPathSpec&)>
void OnLargeProgram(benchmark::State& state) {
  const CPathSpec path(TheFiles().large_program.c_str());
  for (auto _ : state) Query(path);
}

void ReadTestData(benchmark::State& state) {
  std::vector<char> buffer;
  for (auto _ : state) {
    for (const std::string& file : TheFiles().test_data) ReadWhole(file, &buffer);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TheFiles().test_data.size()));
}

void ReadLargeProgram(benchmark::State& state) {
  std::vector<char> buffer;
  for (auto _ : state) ReadWhole(TheFiles().large_program, &buffer);
}

BENCHMARK(OnTestData<Platform>)->Name("TestData.Platform/Library");
BENCHMARK(ReadTestData)->Name("TestData.Platform/Baseline");
BENCHMARK(OnTestData<Versions>)->Name("TestData.Versions/Library");
BENCHMARK(ReadTestData)->Name("TestData.Versions/Baseline");
BENCHMARK(OnTestData<Icons>)->Name("TestData.Icons/Library");
BENCHMARK(ReadTestData)->Name("TestData.Icons/Baseline");
BENCHMARK(OnLargeProgram<Platform>)->Name("Program490K.Platform/Library");
BENCHMARK(ReadLargeProgram)->Name("Program490K.Platform/Baseline");
BENCHMARK(OnLargeProgram<Versions>)->Name("Program490K.Versions/Library");
BENCHMARK(ReadLargeProgram)->Name("Program490K.Versions/Baseline");
BENCHMARK(OnLargeProgram<Icons>)->Name("Program490K.Icons/Library");
BENCHMARK(ReadLargeProgram)->Name("Program490K.Icons/Baseline");

}  // namespace

int main(int argc, char** argv) {
  TheFiles();
  return bench::RunWithRatios(argc, argv);
}
