// Configurations of a given size, for the benchmarks and for the tests that run the whole-
// configuration operations against several processes: an application of the pool, and a
// configuration of N items in groups of G made from it.
//
// Every item has the application's one target (a Links row) and an icon path, so that appending
// or saving it never looks for an icon in the target's file. Give the application a command line
// that exists on this machine: an item restored with a target that does not exist looks for the
// program on the machine (registry, search path) each time.
#ifndef TAVOBJ_BENCH_CONFIG_BUILDER_H_
#define TAVOBJ_BENCH_CONFIG_BUILDER_H_

#include <memory>
#include <string>

#include "tavobj/application_obj.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/target_obj.h"

namespace bench {

// An application named `name` with one target, `command_line`, appended to `database`'s pool.
inline std::unique_ptr<CApplicationObj> StoreApplication(CZelDatabase* database, const char* name,
                                                         const char* command_line) {
  auto application = std::make_unique<CApplicationObj>();
  application->SetName(name);
  application->m_IconPath = command_line;
  auto* target = new CTargetObj;
  target->SetName(command_line);
  application->AddTarget(target);
  application->Append(database);
  return application;
}

// A configuration named `name` (with a new GUID) holding `items` items made from `application`,
// in groups of `per_group` named "Group 1", "Group 2", ...; the items are named "Item <n>" and
// described by `description`.
inline std::unique_ptr<CConfigurationObj> BuildConfiguration(const std::string& name, int items, int per_group,
                                                             CApplicationObj& application,
                                                             const std::string& description = "") {
  auto config = std::make_unique<CConfigurationObj>();
  config->SetName(name.c_str());
  GUID guid;
  if (SUCCEEDED(CoCreateGuid(&guid))) config->SetZelOid(guid);
  CGroupObj* group = nullptr;
  for (int n = 0; n < items; ++n) {
    if (n % per_group == 0) {
      group = new CGroupObj(("Group " + std::to_string(n / per_group + 1)).c_str(), nullptr);
      config->AddNode(group);
    }
    auto* item = new CItemObj(application, 1);
    item->SetName(("Item " + std::to_string(n + 1)).c_str());
    item->m_Description = description.c_str();
    group->AddNode(item);
  }
  return config;
}

// Calls `visit` on every item of the tree below `node`.
template <typename Visit>
void ForEachItem(CBrowsableObj* node, Visit visit) {
  CObList* nodes = node->GetNodes();
  for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
    auto* child = static_cast<CBrowsableObj*>(nodes->GetNext(position));
    if (child->IsKindOf(RUNTIME_CLASS(CItemObj))) {
      visit(static_cast<CItemObj*>(child));
    } else {
      ForEachItem(child, visit);
    }
  }
}

}  // namespace bench

#endif  // TAVOBJ_BENCH_CONFIG_BUILDER_H_
