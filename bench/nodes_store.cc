/*
 * Builds the store side of the Nodes benchmarks and the four operations measured on it.
 * NodesDatabase::Create defines the six-field table with a unique index on Id and a duplicate one
 * on ParentId, and NodesStore opens the store, binds one field buffer per field and fills ids
 * 1..kRecords. Every operation works through the store's one recordset and those buffers: a key
 * set in the Id buffer drives Seek, and values are read back from the same buffers.
 */
#include "nodes_store.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "tavobj/engine/zeldb.h"
#include "tavobj/zel_lock.h"

namespace bench {

namespace {

const char* const kFieldNames[kFieldCount] = {"Id", "ParentId", "Ordinal", "Type", "Name", "ShowMode"};

}  // namespace

// Made once, on the first call; mkdtemp fills the XXXXXX of pattern in place, and the folder with
// its contents is removed as statics are destroyed at exit.
const std::string& RunFolder() {
  struct Folder {
    std::string path;
    Folder() {
      char pattern[] = "/tmp/tavobj-bench-XXXXXX";
      if (!mkdtemp(pattern)) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static Folder folder;
  return folder.path;
}

std::string NameOf(DWORD id) { return "Program item number " + std::to_string(id); }

// Ids 1..20000 fall into parents 0..199, with 100 ids each: 201 gives 1, 200 gives 0.
DWORD ParentOf(DWORD id) { return id % (kRecords / kPerParent); }

// A linear congruential step that wraps within the DWORD; the low 8 bits are dropped before
// folding into 1..kRecords. From state 1 the step gives 1103527590, shifted to 4310654, which
// yields 10655.
DWORD NextKey(DWORD* state) {
  *state = *state * 1103515245u + 12345u;
  return (*state >> 8) % kRecords + 1;
}

int NodesDatabase::Create() {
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
  // The names go into one block, freed with delete[] once the entry is added; failing here returns
  // 0 with no table added.
  if (SchmLoadStrings(0, &block, &block_size, kFieldNames, 0, kFieldCount) != kZdbOk) return 0;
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
  // The status is kept as the last error, so Create succeeds only on a zero status and a valid
  // handle.
  SetLastError(SchmAddTableEntry(GetHandle(), &entry));
  delete[] block;
  return GetLastError() == 0 && IsValid();
}

NodesStore::NodesStore(const std::string& path) {
  if (!db.Open(path.c_str(), 0, 0)) std::abort();
  nodes = db.GetRecordset("Nodes");
  // Looked up by the names in kFieldNames, so fields[] takes the same enum as the table.
  for (int f = 0; f < kFieldCount; ++f) fields[f] = nodes->GetFieldInfo(kFieldNames[f]);
  CZelLock lock(&db);
  for (DWORD id = 1; id <= kRecords; ++id) Add(id);
}

NodesStore::~NodesStore() {
  db.ReleaseRecordset(nodes);
  db.Close();
}

void NodesStore::Add(DWORD id) {
  nodes->AddNew();
  fields[kId].SetValue(id);
  fields[kParentId].SetValue(ParentOf(id));
  // Keeps the low 16 bits of the id: 70000 gives 4464.
  fields[kOrdinal].SetValue(static_cast<WORD>(id & 0xFFFF));
  fields[kType].SetValue(static_cast<WORD>(1));
  fields[kName].SetValue(NameOf(id).c_str());
  fields[kShowMode].SetValue(static_cast<DWORD>(1));
  if (!nodes->Update()) std::abort();
}

void SeekRead(NodesStore& store, benchmark::State& state) {
  CZelRecordset* nodes = store.nodes;
  CZelReadLock lock(&store.db);
  nodes->SelectIndex(kById);
  DWORD random = 1;
  Taken taken;
  for (auto _ : state) {
    // Seed 1 makes every run seek the same ids, the first being 10655.
    store.fields[kId].SetValue(NextKey(&random));
    if (!nodes->Seek("Id", kZdbFindEqual) || !nodes->Edit()) state.SkipWithError("seek failed");
    taken.name = store.fields[kName].AsString().str();
    taken.parent = store.fields[kParentId].AsDWord();
    benchmark::DoNotOptimize(taken);
  }
}

void Walk(NodesStore& store, benchmark::State& state) {
  CZelRecordset* nodes = store.nodes;
  CZelReadLock lock(&store.db);
  nodes->SelectIndex(kByParent);
  Taken taken;
  for (auto _ : state) {
    for (nodes->MoveFirst(); !nodes->IsEOF(); nodes->MoveNext()) {
      nodes->Edit();
      taken.name = store.fields[kName].AsString().str();
      taken.id = store.fields[kId].AsDWord();
      benchmark::DoNotOptimize(taken);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void Rewrite(NodesStore& store, benchmark::State& state) {
  CZelRecordset* nodes = store.nodes;
  DWORD random = 7;
  for (auto _ : state) {
    CZelLock lock(&store.db);
    nodes->SelectIndex(kById);
    for (int i = 0; i < kBatch; ++i) {
      const DWORD id = NextKey(&random);
      store.fields[kId].SetValue(id);
      if (!nodes->Seek("Id", kZdbFindEqual)) state.SkipWithError("seek failed");
      store.fields[kName].SetValue(NameOf(id + i).c_str());
      if (!nodes->Update()) state.SkipWithError("update failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void Add(NodesStore& store, benchmark::State& state) {
  for (auto _ : state) {
    CZelLock lock(&store.db);
    // next_id starts past the initial ids and only grows, so each Id added is new to the unique
    // index.
    for (int i = 0; i < kBatch; ++i) store.Add(store.next_id++);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace bench
