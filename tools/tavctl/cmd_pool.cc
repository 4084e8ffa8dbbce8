// tavctl pool add COMMAND-LINE...: registers each program in the store's application pool;
// tavctl pool list: the pool's applications with their targets.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "command.h"
#include "components/shell_link.h"
#include "config_store.h"
#include "json_view.h"
#include "model/rows.h"
#include "options.h"
#include "tavobj/app_pool_obj.h"
#include "tavobj/application_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/target_obj.h"
#include "tavobj/zel_recordset.h"
#include "verbs.h"

namespace tavctl {
namespace {

// The index number passed to SelectIndex, so List walks the pool recordset in that index's order.
constexpr int kAppPoolByNameIndex = 18;

// Prints one line per target: id, ordinal and name, in list order.
void PrintTargets(CApplicationObj& application) {
  CObList* targets = application.GetTargets();
  for (POSITION position = targets->GetHeadPosition(); position;) {
    auto* target = static_cast<CTargetObj*>(targets->GetNext(position));
    std::printf("  target %u  ordinal %u  %s\n", static_cast<unsigned>(target->GetId()),
                static_cast<unsigned>(target->GetOrdinal()), target->GetName().c_str());
  }
}

// Looks up each command line in the pool. The application and target it returns are owned here and
// freed at the end of each pass. A line that fails sets the exit code to 1, but the remaining
// lines are still processed.
int Add(CTavDatabase* database, const std::vector<const char*>& command_lines) {
  components::RegisterShellLinkClass();
  CoInitialize(nullptr);
  int status = 0;
  CAppPoolObj pool;
  for (const char* command_line : command_lines) {
    // `text` is printed afterwards as the arguments, in whatever form LocateAppTarget left it.
    CStringExt text(command_line);
    CTargetObj* found = nullptr;
    std::unique_ptr<CApplicationObj> application(pool.LocateAppTarget(database, text, &found, 0));
    std::unique_ptr<CTargetObj> target(found);
    // A line counts as not registered if either object is missing, or if the database reports any
    // error after the lookup.
    if (!application || !target || database->GetLastError() != 0) {
      std::printf("not registered: %s\n", command_line);
      status = 1;
      continue;
    }
    std::printf("application %u  %s%s\n", static_cast<unsigned>(application->GetId()), application->GetName().c_str(),
                application->m_LoadLeveling ? "  (load levelling)" : "");
    std::printf("  target %u  ordinal %u  %s\n", static_cast<unsigned>(target->GetId()),
                static_cast<unsigned>(target->GetOrdinal()), target->GetName().c_str());
    std::printf("  arguments \"%s\"\n", text.c_str());
  }
  CoUninitialize();
  return status;
}

// Works in two phases. The application ids are collected inside a nested scope, so the pool
// recordset is released before each application is restored by id.
int List(CTavDatabase* database, bool json) {
  std::vector<DWORD> ids;
  {
    model::SharedRecordset pool(database, CApplicationObj::s_szAppPool);
    if (pool) {
      pool->SelectIndex(kAppPoolByNameIndex);
      // The walk ends when MoveFirst or MoveNext returns 0, at end of file, or when Edit fails on
      // a row.
      for (int more = pool->MoveFirst(); more && !pool->IsEOF() && pool->Edit(); more = pool->MoveNext()) {
        ids.push_back(model::FieldDWord(pool.get(), CApplicationObj::s_szAppID));
      }
    }
  }
  for (DWORD id : ids) {
    CApplicationObj application;
    application.Restore(database, id);
    if (json) {
      PrintJsonLine(ApplicationJson(application));
      continue;
    }
    std::printf("application %u  %s%s\n", static_cast<unsigned>(id), application.GetName().c_str(),
                application.m_LoadLeveling ? "  (load levelling)" : "");
    PrintTargets(application);
  }
  // The error is checked only after every application has been printed. A failed read still shows
  // what came before it, then returns a failure.
  if (database->GetLastError() != kZdbOk) {
    return Failure("pool", StoreFailureText("read the application pool of", database->GetDatabaseName().c_str(),
                                            database->GetLastError()));
  }
  // The count line appears only in text mode, so JSON output holds one line per application and
  // nothing else.
  if (!json) std::printf("%zu applications\n", ids.size());
  return 0;
}

int RunAdd(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("pool", args.Error());
  if (args.Words().empty()) return UsageError("pool", "pool add takes one or more command lines");
  CTavDatabase database;
  // add opens the store with kCreate, while list opens it with kRead.
  if (!OpenConfigStore("pool", args.Store(), StoreAccess::kCreate, &database)) return kExitFailure;
  return Add(&database, args.Words());
}

int RunList(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kJsonOption})) return UsageError("pool", args.Error());
  if (!args.Words().empty()) return UsageError("pool", "pool list takes no words");
  CTavDatabase database;
  if (!OpenConfigStore("pool", args.Store(), StoreAccess::kRead, &database)) return kExitFailure;
  return List(&database, args.Has(kJsonOption.name));
}

// Dispatches "add" and "list"; the store is opened inside each handler.
int Run(const std::vector<const char*>& args) { return RunVerb("pool", args, {{"add", RunAdd}, {"list", RunList}}); }

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("pool", "register programs in the store's application pool by their command line, and list the pool",
               "add [--store FILE] COMMAND-LINE...\n"
               "list [--store FILE] [--json]",
               "tavctl pool add /usr/bin/env 'X:\\Tools\\Edit.exe /new'\n"
               "tavctl pool list --json",
               tavctl::Run);
