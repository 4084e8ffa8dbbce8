#include "engine/store.h"

#include "engine/table_entry.h"
#include "tavobj/engine/zeldb.h"

namespace engine {

namespace {

// The key of the change mark among the store's settings.
constexpr const char* kChangeMarkSetting = "changed";

// Failures that mean a write of a lock could not be stored, rather than a refusal of this one write.
bool IsStorageFailure(WORD status) {
  switch (status) {
    case kZdbDiskFull:
    case kZdbIoError:
    case kZdbReadOnly:
    case kZdbReadOnlyMedium:
    case kZdbDamaged:
    case kZdbCannotOpen:
    case kZdbCommitFailed:
    case kZdbConnectionLost:
      return true;
    default:
      return false;
  }
}

}  // namespace

Store::~Store() { Close(); }

WORD Store::Open(std::unique_ptr<Backend> backend, DWORD flags) {
  Close();
  read_only_ = (flags & kZdbOpenReadOnly) != 0;
  exclusive_ = (flags & kZdbOpenExclusive) != 0;
  write_failed_ = false;
  backend_ = std::move(backend);
  WORD status = backend_->Open(flags);
  if (status == kZdbOk) status = LoadCatalogue();
  if (status != kZdbOk) {
    Close();
    return status;
  }
  backend_->Recognised();
  return catalogue_.tables().empty() ? kZdbNoTables : kZdbOk;
}

WORD Store::LoadCatalogue() {
  const bool own = !InTransaction();
  if (own) {
    // An exclusive handle takes the store for itself here; the backend then keeps it.
    WORD status = backend_->Begin(exclusive_ ? TransactionKind::kWrite : TransactionKind::kRead);
    if (status != kZdbOk) return status;
  }
  CatalogueRows rows;
  WORD status = backend_->ReadCatalogue(&rows);
  if (status == kZdbOk) status = catalogue_.Load(rows);
  if (own) {
    if (status == kZdbOk) {
      status = backend_->Commit();
    } else {
      backend_->Rollback();
    }
  }
  return status;
}

WORD Store::Close() {
  if (!backend_) return kZdbOk;
  StopRuns();
  // The work of locks still held is committed; a write lock whose transaction is gone lost it.
  WORD status = kind_ == Kind::kWrite && (write_failed_ || !backend_->InTransaction()) ? kZdbCommitFailed : kZdbOk;
  if (status == kZdbOk) {
    while (transactions_ > 0) {
      backend_->Step(Savepoint::kCaller, SavepointStep::kRollBackTo);
      backend_->Step(Savepoint::kCaller, SavepointStep::kRelease);
      --transactions_;
    }
    if (backend_->InTransaction()) {
      const bool writing = kind_ == Kind::kWrite;
      if (backend_->Commit() != kZdbOk && writing) status = kZdbCommitFailed;
    }
  }
  backend_->Rollback();  // whatever a failure left open
  transactions_ = write_locks_ = read_locks_ = 0;
  write_failed_ = false;
  kind_ = Kind::kNone;
  ++serial_;
  runs_.clear();
  backend_->Close();
  backend_.reset();
  return status;
}

const TableDef* Store::FindTable(const char* name_or_number) {
  if (!name_or_number) return nullptr;
  const TableDef* table = catalogue_.FindTable(name_or_number);
  if (table || !backend_) return table;
  if (LoadCatalogue() != kZdbOk) return nullptr;
  return catalogue_.FindTable(name_or_number);
}

WORD Store::AddTable(const tagSCHMTBLENTRY& entry) {
  if (!backend_) return kZdbInvalidHandle;
  if (read_only_) return kZdbReadOnly;
  if (kind_ == Kind::kRead) return kZdbLockConflict;
  WORD status = LoadCatalogue();  // another handle may have added tables since
  if (status != kZdbOk) return status;
  ParsedTableEntry parsed;
  status = ParseTableEntry(&entry, catalogue_, &parsed);
  if (status != kZdbOk) return status;
  return AddParsedTable(parsed);
}

WORD Store::AddTableDef(const TableDef& table, const std::vector<IndexDef>& new_indexes) {
  if (!backend_) return kZdbInvalidHandle;
  if (read_only_) return kZdbReadOnly;
  if (kind_ == Kind::kRead) return kZdbLockConflict;
  WORD status = LoadCatalogue();
  if (status != kZdbOk) return status;
  ParsedTableEntry parsed;
  status = ParseTableDef(table, new_indexes, catalogue_, &parsed);
  if (status != kZdbOk) return status;
  return AddParsedTable(parsed);
}

WORD Store::AddParsedTable(const ParsedTableEntry& parsed) {
  WORD status = Write([&] { return backend_->WriteTable(parsed); }, true);
  if (status != kZdbOk) return status;
  return LoadCatalogue();
}

WORD Store::Validate() {
  if (!backend_) return kZdbInvalidHandle;
  WORD status = backend_->CheckStorage();
  if (status != kZdbOk) return status == kZdbConnectionLost ? status : kZdbDamaged;
  status = LoadCatalogue();
  if (status != kZdbOk) return status == kZdbBusy || status == kZdbConnectionLost ? status : kZdbDamaged;
  for (const auto& table : catalogue_.tables()) {
    if (!backend_->TableMatches(*table, catalogue_.indexes())) return kZdbDamaged;
  }
  return kZdbOk;
}

RowRun* Store::NewRun() {
  std::unique_ptr<RowRun> run = backend_->NewRun();
  RowRun* raw = run.get();
  runs_.emplace(raw, std::move(run));
  return raw;
}

void Store::DeleteRun(RowRun* run) { runs_.erase(run); }

void Store::StopRuns() {
  for (auto& [raw, run] : runs_) run->Stop();
}

WORD Store::NoteWriteResult(WORD status) {
  if (kind_ != Kind::kWrite || write_failed_) return status;  // outside a lock each write stands alone
  // A backend may also have ended the transaction on its own after an error.
  if (!IsStorageFailure(status) && backend_->InTransaction()) return status;
  StopRuns();
  backend_->Rollback();
  write_failed_ = true;
  ++serial_;
  return status;
}

void Store::SetLockTimeout(DWORD milliseconds) {
  if (backend_) backend_->SetLockTimeout(milliseconds);
}

WORD Store::BeginIfIdle(Kind kind) {
  if (kind_ != Kind::kNone) return kZdbOk;
  WORD status = backend_->Begin(kind == Kind::kWrite ? TransactionKind::kWrite : TransactionKind::kRead);
  if (status == kZdbOk) {
    kind_ = kind;
    ++serial_;
  }
  return status;
}

WORD Store::EndIfIdle() {
  if (write_locks_ > 0 || read_locks_ > 0 || transactions_ > 0) return kZdbOk;
  StopRuns();
  const bool writing = kind_ == Kind::kWrite;
  kind_ = Kind::kNone;
  write_failed_ = false;
  ++serial_;
  // After a storage failure the transaction was rolled back, by NoteWriteResult or by the backend.
  if (!backend_->InTransaction()) {
    WORD rolled_back = backend_->Rollback();
    if (rolled_back == kZdbConnectionLost) return rolled_back;
    return writing ? kZdbCommitFailed : kZdbIoError;
  }
  WORD status = backend_->Commit();
  return writing || status == kZdbOk || status == kZdbConnectionLost ? status : kZdbIoError;
}

WORD Store::LockWrite() {
  if (!backend_) return kZdbInvalidHandle;
  if (read_only_) return kZdbReadOnly;
  if (kind_ == Kind::kRead) return kZdbLockConflict;
  WORD status = BeginIfIdle(Kind::kWrite);
  if (status == kZdbOk) ++write_locks_;
  return status;
}

WORD Store::UnlockWrite() {
  if (!backend_) return kZdbInvalidHandle;
  if (write_locks_ == 0) return kZdbNotLocked;
  --write_locks_;
  return EndIfIdle();
}

WORD Store::LockRead() {
  if (!backend_) return kZdbInvalidHandle;
  WORD status = BeginIfIdle(Kind::kRead);
  if (status == kZdbOk) ++read_locks_;
  return status;
}

WORD Store::UnlockRead() {
  if (!backend_) return kZdbInvalidHandle;
  if (read_locks_ == 0) return kZdbNotLocked;
  --read_locks_;
  return EndIfIdle();
}

WORD Store::BeginTransaction() {
  if (!backend_) return kZdbInvalidHandle;
  if (read_only_) return kZdbReadOnly;
  if (kind_ == Kind::kRead) return kZdbLockConflict;
  if (write_failed_) return kZdbCommitFailed;
  WORD status = BeginIfIdle(Kind::kWrite);
  if (status != kZdbOk) return status;
  status = backend_->Step(Savepoint::kCaller, SavepointStep::kSet);
  if (status != kZdbOk) {
    EndIfIdle();
    return status;
  }
  ++transactions_;
  ++serial_;
  return kZdbOk;
}

WORD Store::EndTransaction(bool commit) {
  if (!backend_) return kZdbInvalidHandle;
  if (transactions_ == 0) return kZdbNoTransaction;
  WORD status = kZdbOk;
  StopRuns();
  if (write_failed_) {
    status = kZdbCommitFailed;  // the savepoint went with the transaction
  } else {
    if (!commit) status = backend_->Step(Savepoint::kCaller, SavepointStep::kRollBackTo);
    WORD released = backend_->Step(Savepoint::kCaller, SavepointStep::kRelease);
    if (status == kZdbOk) status = released;
  }
  --transactions_;
  ++serial_;
  WORD ended = EndIfIdle();
  return status != kZdbOk ? status : ended;
}

DWORD Store::TakeUniqueId(const TableDef& table) {
  if (!backend_ || read_only_ || kind_ == Kind::kRead || write_failed_) return kZdbNoUniqueId;
  DWORD id = kZdbNoUniqueId;
  WORD status = Write([&] { return backend_->TakeId(table, &id); });
  if (status == kZdbOk) return id;
  if (status != kZdbEndOfTable) return kZdbNoUniqueId;
  // The counter has run out (a caller wrote an identifier near the top): take the lowest free one.
  status = Write(
      [&]() -> WORD {
        WORD found = backend_->LowestFreeId(table, &id);
        return found == kZdbOk ? backend_->SetIdCounter(table, static_cast<std::int64_t>(id) + 1) : found;
      },
      true);
  return status == kZdbOk ? id : kZdbNoUniqueId;
}

WORD Store::SetChangeMark(DWORD time) {
  if (!backend_) return kZdbInvalidHandle;
  if (read_only_) return kZdbReadOnly;
  if (kind_ == Kind::kRead) return kZdbLockConflict;
  return Write([&] { return backend_->WriteSetting(kChangeMarkSetting, time); });
}

WORD Store::GetChangeMark(DWORD* time) {
  if (!backend_) return kZdbInvalidHandle;
  std::int64_t value = 0;
  WORD status = backend_->ReadSetting(kChangeMarkSetting, &value);
  if (status == kZdbKeyNotFound) {
    value = 0;
    status = kZdbOk;
  }
  if (status == kZdbOk) *time = static_cast<DWORD>(value);
  return status;
}

}  // namespace engine
