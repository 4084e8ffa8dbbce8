// ForwardingBackend: a backend that hands every call to another one, which it owns. A test derives
// from it to change one call (a read that fails, say) and installs it with SetBackendDecorator
// (backend_for_path.h), so that the layers above meet the failure through the real engine.
#ifndef TAVOBJ_ENGINE_FORWARDING_BACKEND_H_
#define TAVOBJ_ENGINE_FORWARDING_BACKEND_H_

#include <memory>
#include <utility>

#include "engine/backend.h"

namespace engine {

// Every override calls the same method of target_ with the same arguments and returns its result,
// so a derived class only has to override the calls whose behaviour it changes.
class ForwardingBackend : public Backend {
 public:
  // The target is owned from here on and is destroyed together with this object.
  explicit ForwardingBackend(std::unique_ptr<Backend> target) : target_(std::move(target)) {}

  // Open, Close and the other session calls are passed on unchanged, so the target holds all
  // connection and transaction state and this class holds none.
  WORD Open(DWORD flags) override { return target_->Open(flags); }
  void Recognised() override { target_->Recognised(); }
  void Close() override { target_->Close(); }
  void SetLockTimeout(DWORD milliseconds) override { target_->SetLockTimeout(milliseconds); }

  // InTransaction asks the target, so it stays true to the target's real state even when a derived
  // class makes Begin or Commit fail.
  bool InTransaction() const override { return target_->InTransaction(); }
  WORD Begin(TransactionKind kind) override { return target_->Begin(kind); }
  WORD Commit() override { return target_->Commit(); }
  WORD Rollback() override { return target_->Rollback(); }
  WORD Step(Savepoint savepoint, SavepointStep step) override { return target_->Step(savepoint, step); }

  WORD ReadCatalogue(CatalogueRows* rows) override { return target_->ReadCatalogue(rows); }
  WORD WriteTable(const ParsedTableEntry& entry) override { return target_->WriteTable(entry); }
  WORD CheckStorage() override { return target_->CheckStorage(); }
  bool TableMatches(const TableDef& table, const std::map<DWORD, IndexDef>& indexes) override {
    return target_->TableMatches(table, indexes);
  }

  // The run comes from the target as it is: its own calls reach the target's run directly, so a
  // derived class that changes row reads has to override NewRun and wrap that run.
  std::unique_ptr<RowRun> NewRun() override { return target_->NewRun(); }
  WORD Insert(const TableView& view, std::int64_t* position) override { return target_->Insert(view, position); }
  WORD Update(const TableView& view, std::int64_t position, bool keys_unchanged) override {
    return target_->Update(view, position, keys_unchanged);
  }
  WORD Delete(const TableDef& table, std::int64_t position) override { return target_->Delete(table, position); }
  WORD Count(const TableDef& table, std::int64_t* count) override { return target_->Count(table, count); }

  WORD TakeId(const TableDef& table, DWORD* id) override { return target_->TakeId(table, id); }
  WORD LowestFreeId(const TableDef& table, DWORD* id) override { return target_->LowestFreeId(table, id); }
  WORD ReadIdCounter(const TableDef& table, std::int64_t* next) override { return target_->ReadIdCounter(table, next); }
  WORD SetIdCounter(const TableDef& table, std::int64_t next) override { return target_->SetIdCounter(table, next); }

  WORD ReadSetting(const char* key, std::int64_t* value) override { return target_->ReadSetting(key, value); }
  WORD WriteSetting(const char* key, std::int64_t value) override { return target_->WriteSetting(key, value); }

 private:
  // The only state this class has; every call above dereferences it, so it must not be null.
  std::unique_ptr<Backend> target_;
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_FORWARDING_BACKEND_H_
