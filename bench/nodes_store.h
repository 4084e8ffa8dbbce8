// The library's side of the store benchmarks: a Nodes-like table of kRecords records in a store
// (a file or a schema on a server) opened through the store layer (CZelDatabase, CZelRecordset),
// and the four operations measured on it. Each benchmark program sets the same work beside a
// baseline of its own (raw SQLite, raw libpq).
#ifndef TAVOBJ_BENCH_NODES_STORE_H_
#define TAVOBJ_BENCH_NODES_STORE_H_

#include <benchmark/benchmark.h>

#include <string>

#include "tavobj/zel_database.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"

namespace bench {

constexpr DWORD kRecords = 20000;
constexpr DWORD kPerParent = 100;  // records that share one ParentId
constexpr int kBatch = 1000;       // records added or rewritten per iteration

// Field numbers of the Nodes-like table, in the store and in every baseline.
enum { kId, kParentId, kOrdinal, kType, kName, kShowMode, kFieldCount };
constexpr DWORD kById = 1, kByParent = 2;

// A temporary folder for the run's files, made on first use and removed at exit.
const std::string& RunFolder();

std::string NameOf(DWORD id);
DWORD ParentOf(DWORD id);
// Ids 1..kRecords in a scattered order.
DWORD NextKey(DWORD* state);

// What a reader takes from a record: the name and two numbers.
struct Taken {
  std::string name;
  DWORD id = 0;
  DWORD parent = 0;
};

// A store whose Create adds the one table "Nodes" through a hand-filled table entry record.
class NodesDatabase : public CZelDatabase {
 public:
  int Create() override;
};

// The store at `path`, made and filled with kRecords records; aborts when it cannot be.
struct NodesStore {
  explicit NodesStore(const std::string& path);
  ~NodesStore();
  void Add(DWORD id);

  NodesDatabase db;
  CZelRecordset* nodes = nullptr;
  CZelFieldInfo fields[kFieldCount];
  DWORD next_id = kRecords + 1;
};

// The measured operations: seek by Id and read (under the read lock), a walk of every record in
// ParentId order (under the read lock), kBatch records rewritten after a seek each, and kBatch
// records added (each batch under one write lock).
void SeekRead(NodesStore& store, benchmark::State& state);
void Walk(NodesStore& store, benchmark::State& state);
void Rewrite(NodesStore& store, benchmark::State& state);
void Add(NodesStore& store, benchmark::State& state);

}  // namespace bench

#endif  // TAVOBJ_BENCH_NODES_STORE_H_
