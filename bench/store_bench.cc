// The store layer (CZelDatabase / CZelRecordset over the engine) against raw SQLite doing the same
// work with prepared statements, on tables of the same shape in files of the same settings (WAL,
// synchronous FULL). Cases: seek and read by key, a walk in index order, adding records and
// rewriting records. Goal: the library within 2x of the baseline on each.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include "tavobj/engine/zeldb.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_lock.h"
#include "tavobj/zel_recordset.h"

namespace {

constexpr DWORD kRecords = 20000;
constexpr DWORD kPerParent = 100;  // records that share one ParentId
constexpr int kBatch = 1000;       // records added or rewritten per iteration

// Field numbers of the Nodes-like table, in both files.
enum { kId, kParentId, kOrdinal, kType, kName, kShowMode, kFieldCount };
constexpr DWORD kById = 1, kByParent = 2;

std::string NameOf(DWORD id) { return "Program item number " + std::to_string(id); }

// A store whose Create adds the one table "Nodes" through a hand-filled table entry record.
class BenchDatabase : public CZelDatabase {
 public:
  int Create() override {
    const char* names[kFieldCount] = {"Id", "ParentId", "Ordinal", "Type", "Name", "ShowMode"};
    const BYTE types[kFieldCount] = {kZdbTypeLong, kZdbTypeLong, kZdbTypeShort, kZdbTypeShort, kZdbTypeText, kZdbTypeLong};
    const DWORD sizes[kFieldCount] = {4, 4, 2, 2, 261, 4};
    const DWORD keys[kFieldCount] = {kById, kByParent, 0, 0, 0, 0};
    tagSCHMFLDINFO fields[kFieldCount] = {};
    for (int f = 0; f < kFieldCount; ++f) {
      fields[f].dwIndex = keys[f];
      fields[f].dwBufSize = fields[f].dwDataLen = sizes[f];
      fields[f].bType = types[f];
    }
    tagSCHMIDX indexes[2] = {};
    for (int i = 0; i < 2; ++i) {
      indexes[i].wSize = kSchmIndexSize;
      indexes[i].dwNumber = static_cast<DWORD>(i + 1);
      indexes[i].dwOrdinal = static_cast<DWORD>(i);
      indexes[i].bKeyClass = i == 0 ? kZdbKeyUnique : kZdbKeyDuplicates;
      indexes[i].bKeyType = kZdbKeyLong;
    }
    char table_name[260] = "Nodes";
    char* block = nullptr;
    DWORD block_size = 0;
    if (SchmLoadStrings(0, &block, &block_size, names, 0, kFieldCount) != kZdbOk) return 0;
    tagSCHMTBLENTRY entry = {};
    entry.wRecordSize = kSchmTableEntrySize;
    entry.dwTableNumber = 10;
    entry.lpszTableName = entry.lpszDisplayName = table_name;
    entry.lpFieldNames = block;
    entry.dwFieldNamesSize = block_size;
    entry.dwNumFields = kFieldCount;
    entry.dwNumIndexes = 2;
    entry.dwFieldInfoSize = kSchmFieldInfoSize;
    entry.lpFields = fields;
    entry.lpIndexes = indexes;
    SetLastError(SchmAddTableEntry(GetHandle(), &entry));
    delete[] block;
    return GetLastError() == 0 && IsValid();
  }
};

// The files, made once per run in a temporary folder and removed at exit.
struct Files {
  std::string folder;
  std::string store;
  std::string raw;
  ~Files() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Files& TheFiles() {
  static Files files = [] {
    Files made;
    char pattern[] = "/tmp/tavobj-bench-XXXXXX";
    made.folder = mkdtemp(pattern);
    made.store = made.folder + "/bench.tav";
    made.raw = made.folder + "/raw.db";
    return made;
  }();
  return files;
}

// The store layer side: one open database and the cached Nodes recordset with its field views.
struct Library {
  BenchDatabase db;
  CZelRecordset* nodes = nullptr;
  CZelFieldInfo fields[kFieldCount];
  DWORD next_id = kRecords + 1;

  Library() {
    if (!db.Open(TheFiles().store.c_str(), 0, 0)) std::abort();
    nodes = db.GetRecordset("Nodes");
    const char* names[kFieldCount] = {"Id", "ParentId", "Ordinal", "Type", "Name", "ShowMode"};
    for (int f = 0; f < kFieldCount; ++f) fields[f] = nodes->GetFieldInfo(names[f]);
    CZelLock lock(&db);
    for (DWORD id = 1; id <= kRecords; ++id) Add(id);
  }
  void Add(DWORD id) {
    nodes->AddNew();
    fields[kId].SetValue(id);
    fields[kParentId].SetValue(id % (kRecords / kPerParent));
    fields[kOrdinal].SetValue(static_cast<WORD>(id & 0xFFFF));
    fields[kType].SetValue(static_cast<WORD>(1));
    fields[kName].SetValue(NameOf(id).c_str());
    fields[kShowMode].SetValue(static_cast<DWORD>(1));
    if (!nodes->Update()) std::abort();
  }
};

Library& TheLibrary() {
  static Library library;
  return library;
}

// The baseline: the same rows in a plain SQLite table, through prepared statements.
struct Baseline {
  sqlite3* db = nullptr;
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* walk = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  DWORD next_id = kRecords + 1;

  Baseline() {
    if (sqlite3_open(TheFiles().raw.c_str(), &db) != SQLITE_OK) std::abort();
    Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
         "CREATE TABLE nodes(pos INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL, parent INTEGER NOT NULL,"
         " ordinal INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL, show INTEGER NOT NULL);"
         "CREATE UNIQUE INDEX by_id ON nodes(id); CREATE INDEX by_parent ON nodes(parent);");
    const char* columns = "SELECT pos, id, parent, ordinal, type, name, show FROM nodes";
    find = Prepare(std::string(columns) + " WHERE id = ?1");
    walk = Prepare(std::string(columns) + " ORDER BY parent, pos");
    insert = Prepare("INSERT INTO nodes(id, parent, ordinal, type, name, show) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    update = Prepare("UPDATE nodes SET parent = ?2, ordinal = ?3, type = ?4, name = ?5, show = ?6 WHERE id = ?1");
    Exec("BEGIN IMMEDIATE");
    for (DWORD id = 1; id <= kRecords; ++id) Write(insert, id, NameOf(id));
    Exec("COMMIT");
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
    return statement;
  }
  void Write(sqlite3_stmt* statement, DWORD id, const std::string& name) {
    sqlite3_bind_int64(statement, 1, id);
    sqlite3_bind_int64(statement, 2, id % (kRecords / kPerParent));
    sqlite3_bind_int64(statement, 3, id & 0xFFFF);
    sqlite3_bind_int64(statement, 4, 1);
    sqlite3_bind_text(statement, 5, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, 6, 1);
    if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
    sqlite3_reset(statement);
  }
};

Baseline& TheBaseline() {
  static Baseline baseline;
  return baseline;
}

// Ids 1..kRecords in a scattered order.
DWORD NextKey(DWORD* state) {
  *state = *state * 1103515245u + 12345u;
  return (*state >> 8) % kRecords + 1;
}

// What a reader takes from a record: the name and two numbers.
struct Taken {
  std::string name;
  DWORD id = 0;
  DWORD parent = 0;
};

void SeekReadLibrary(benchmark::State& state) {
  Library& library = TheLibrary();
  CZelRecordset* nodes = library.nodes;
  CZelReadLock lock(&library.db);
  nodes->SelectIndex(kById);
  DWORD random = 1;
  Taken taken;
  for (auto _ : state) {
    library.fields[kId].SetValue(NextKey(&random));
    if (!nodes->Seek("Id", kZdbFindEqual) || !nodes->Edit()) state.SkipWithError("seek failed");
    taken.name = library.fields[kName].AsString().str();
    taken.parent = library.fields[kParentId].AsDWord();
    benchmark::DoNotOptimize(taken);
  }
}

void SeekReadBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  baseline.Exec("BEGIN");
  DWORD random = 1;
  Taken taken;
  for (auto _ : state) {
    sqlite3_bind_int64(baseline.find, 1, NextKey(&random));
    if (sqlite3_step(baseline.find) != SQLITE_ROW) state.SkipWithError("find failed");
    taken.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(baseline.find, 5)),
                      static_cast<size_t>(sqlite3_column_bytes(baseline.find, 5)));
    taken.parent = static_cast<DWORD>(sqlite3_column_int64(baseline.find, 2));
    benchmark::DoNotOptimize(taken);
    sqlite3_reset(baseline.find);
  }
  baseline.Exec("COMMIT");
}

void WalkLibrary(benchmark::State& state) {
  Library& library = TheLibrary();
  CZelRecordset* nodes = library.nodes;
  CZelReadLock lock(&library.db);
  nodes->SelectIndex(kByParent);
  Taken taken;
  for (auto _ : state) {
    for (nodes->MoveFirst(); !nodes->IsEOF(); nodes->MoveNext()) {
      nodes->Edit();
      taken.name = library.fields[kName].AsString().str();
      taken.id = library.fields[kId].AsDWord();
      benchmark::DoNotOptimize(taken);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void WalkBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  baseline.Exec("BEGIN");
  Taken taken;
  for (auto _ : state) {
    while (sqlite3_step(baseline.walk) == SQLITE_ROW) {
      taken.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(baseline.walk, 5)),
                        static_cast<size_t>(sqlite3_column_bytes(baseline.walk, 5)));
      taken.id = static_cast<DWORD>(sqlite3_column_int64(baseline.walk, 1));
      benchmark::DoNotOptimize(taken);
    }
    sqlite3_reset(baseline.walk);
  }
  baseline.Exec("COMMIT");
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void RewriteLibrary(benchmark::State& state) {
  Library& library = TheLibrary();
  CZelRecordset* nodes = library.nodes;
  DWORD random = 7;
  for (auto _ : state) {
    CZelLock lock(&library.db);
    nodes->SelectIndex(kById);
    for (int i = 0; i < kBatch; ++i) {
      const DWORD id = NextKey(&random);
      library.fields[kId].SetValue(id);
      if (!nodes->Seek("Id", kZdbFindEqual)) state.SkipWithError("seek failed");
      library.fields[kName].SetValue(NameOf(id + i).c_str());
      if (!nodes->Update()) state.SkipWithError("update failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void RewriteBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  DWORD random = 7;
  for (auto _ : state) {
    baseline.Exec("BEGIN IMMEDIATE");
    for (int i = 0; i < kBatch; ++i) {
      const DWORD id = NextKey(&random);
      baseline.Write(baseline.update, id, NameOf(id + i));
    }
    baseline.Exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void AddLibrary(benchmark::State& state) {
  Library& library = TheLibrary();
  for (auto _ : state) {
    CZelLock lock(&library.db);
    for (int i = 0; i < kBatch; ++i) library.Add(library.next_id++);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void AddBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  for (auto _ : state) {
    baseline.Exec("BEGIN IMMEDIATE");
    for (int i = 0; i < kBatch; ++i) {
      const DWORD id = baseline.next_id++;
      baseline.Write(baseline.insert, id, NameOf(id));
    }
    baseline.Exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Adding last: the tables grow while it runs.
BENCHMARK(SeekReadLibrary)->Name("SeekRead/Library");
BENCHMARK(SeekReadBaseline)->Name("SeekRead/Baseline");
BENCHMARK(WalkLibrary)->Name("Walk20000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(WalkBaseline)->Name("Walk20000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(RewriteLibrary)->Name("Rewrite1000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(RewriteBaseline)->Name("Rewrite1000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(AddLibrary)->Name("Add1000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(AddBaseline)->Name("Add1000/Baseline")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TheLibrary();
  TheBaseline();
  return bench::RunWithRatios(argc, argv);
}
