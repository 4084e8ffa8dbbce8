// tavctl pool add FILE COMMAND-LINE...: registers each program in the store's application pool;
// tavctl pool list FILE: the pool's applications with their targets.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "command.h"
#include "components/shell_link.h"
#include "model/rows.h"
#include "config_store.h"
#include "tavobj/app_pool_obj.h"
#include "tavobj/application_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/target_obj.h"
#include "tavobj/zel_recordset.h"

namespace tavctl {
namespace {

constexpr int kAppPoolByNameIndex = 18;

void PrintTargets(CApplicationObj& application) {
  CObList* targets = application.GetTargets();
  for (POSITION position = targets->GetHeadPosition(); position;) {
    auto* target = static_cast<CTargetObj*>(targets->GetNext(position));
    std::printf("  target %u  ordinal %u  %s\n", static_cast<unsigned>(target->GetId()),
                static_cast<unsigned>(target->GetOrdinal()), target->GetName().c_str());
  }
}

int Add(CTavDatabase* database, const std::vector<const char*>& command_lines) {
  components::RegisterShellLinkClass();
  CoInitialize(nullptr);
  int status = 0;
  CAppPoolObj pool;
  for (const char* command_line : command_lines) {
    CStringExt text(command_line);
    CTargetObj* found = nullptr;
    std::unique_ptr<CApplicationObj> application(pool.LocateAppTarget(database, text, &found, 0));
    std::unique_ptr<CTargetObj> target(found);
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

int List(CTavDatabase* database) {
  std::vector<DWORD> ids;
  {
    model::SharedRecordset pool(database, CApplicationObj::s_szAppPool);
    if (pool) {
      pool->SelectIndex(kAppPoolByNameIndex);
      for (int more = pool->MoveFirst(); more && !pool->IsEOF() && pool->Edit(); more = pool->MoveNext()) {
        ids.push_back(model::FieldDWord(pool.get(), CApplicationObj::s_szAppID));
      }
    }
  }
  for (DWORD id : ids) {
    CApplicationObj application;
    application.Restore(database, id);
    std::printf("application %u  %s%s\n", static_cast<unsigned>(id), application.GetName().c_str(),
                application.m_LoadLeveling ? "  (load levelling)" : "");
    PrintTargets(application);
  }
  std::printf("%zu applications\n", ids.size());
  return 0;
}

int Run(const std::vector<const char*>& args) {
  const bool add = args.size() >= 3 && std::strcmp(args[0], "add") == 0;
  const bool list = args.size() == 2 && std::strcmp(args[0], "list") == 0;
  if (!add && !list) {
    std::fprintf(stderr, "usage: tavctl pool add FILE COMMAND-LINE... | pool list FILE\n");
    return 2;
  }
  CTavDatabase database;
  if (!OpenConfigStore(args[1], list ? StoreAccess::kRead : StoreAccess::kCreate, &database)) return 1;
  if (list) return List(&database);
  return Add(&database, std::vector<const char*>(args.begin() + 2, args.end()));
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("pool", "add FILE COMMAND-LINE... | list FILE: register programs in the application pool, list it",
               tavctl::Run);
