/*
 * Delivers to one user at login what the store's configurations hold for them, and takes back what
 * earlier runs delivered that no longer applies. FindConfigurationsFor picks the configuration Ids
 * whose recipients name the user. Run::Deliver restores each one, prunes its tree to the user's
 * nodes, and passes it through the registry, menu and policy steps, while it records names,
 * journals and what was delivered. WithdrawWhatNoLongerApplies must come after every Deliver call,
 * because it compares the per-user record file with those lists. Each step is reported to the
 * observer, and any failed step makes the run fail.
 */
#include "delivery/login_agent.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "delivery/policy_delivery.h"
#include "delivery/policy_journal.h"
#include "delivery/start_menu_plan.h"
#include "delivery/xdg_menu.h"
#include "model/rows.h"
#include "platform/file_system.h"
#include "platform/settings.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/engine/status.h"
#include "tavobj/network_obj.h"
#include "tavobj/node_obj.h"
#include "tavobj/platform/registry.h"
#include "tavobj/string_ext.h"
#include "tavobj/tav_database.h"
#include "tavobj/zel_lock.h"
#include "tavobj/zel_recordset.h"

namespace delivery {

namespace {

constexpr int kDesktopsByIdIndex = 2;
constexpr UINT kProgramMenuKeyId = 11031;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return CString(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

// True when the node has no recipients of its own or one of them names the user.
bool NodeIsFor(CNodeObj* node, const AgentUser& user) {
  // A node without recipients of its own is for everyone, while any recipient that names the user
  // is enough.
  CObList* rights = node->GetRights();
  if (!rights || rights->GetCount() == 0) return true;
  for (POSITION position = rights->GetHeadPosition(); position;) {
    if (RecipientNamesUser(*static_cast<CNetworkObj*>(rights->GetNext(position)), user)) return true;
  }
  return false;
}

void KeepChildrenFor(CObList* nodes, const AgentUser& user) {
  if (!nodes) return;
  for (POSITION position = nodes->GetHeadPosition(); position;) {
    // The position is kept before GetNext moves it on, because RemoveAt needs the position of the
    // node being dropped.
    const POSITION here = position;
    auto* node = static_cast<CNodeObj*>(nodes->GetNext(position));
    if (NodeIsFor(node, user)) {
      // Only kept nodes are walked further, and a dropped node is deleted together with what is
      // below it.
      KeepChildrenFor(node->GetNodes(), user);
    } else {
      nodes->RemoveAt(here);
      delete node;
    }
  }
}

// What the agent delivered for the calling user, so that a later run can take back what no longer
// applies: one line per delivery, "menu<TAB>config name" for a freedesktop menu delivery (its
// manifest holds the files) and "policies<TAB>config name<TAB>journal path" for applied policies.
struct Delivered {
  std::string kind;  // "menu" or "policies"
  std::string config;
  std::string journal;
  bool operator==(const Delivered&) const = default;
};

std::string RecordPath() {
  const std::string folder = platform::Settings::ServiceFolder("login-agent");
  // The empty path tells ReadRecord that there is nothing to read. Each Unix user id has a file of
  // its own, for example "user-1000.delivered".
  return folder.empty() ? folder : folder + "/user-" + std::to_string(::getuid()) + ".delivered";
}

std::vector<Delivered> ReadRecord(const std::string& path) {
  std::vector<Delivered> record;
  std::string text;
  // The read is capped at 1 MiB, and an unreadable or missing record counts as empty.
  if (path.empty() || !platform::FileSystem::Default()->ReadFile(path, &text, 1u << 20)) return record;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find('\t');
    // Lines without a tab are skipped, so a torn or foreign line does not stop the reading of the
    // rest.
    if (first == std::string::npos) continue;
    const std::size_t second = line.find('\t', first + 1);
    Delivered entry;
    entry.kind = line.substr(0, first);
    // "policies\tOffice\t/j" gives config "Office" and journal "/j", while "menu\tOffice" has no
    // second tab and takes the rest of the line as its config.
    entry.config = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) entry.journal = line.substr(second + 1);
    // A menu entry needs the name to find its manifest and a policies entry needs its journal, so
    // an entry lacking the field it is withdrawn by is dropped.
    if ((entry.kind == "menu" && !entry.config.empty()) || (entry.kind == "policies" && !entry.journal.empty())) {
      record.push_back(entry);
    }
  }
  return record;
}

bool WriteRecord(const std::string& path, const std::vector<Delivered>& record) {
  std::string text;
  for (const Delivered& entry : record) {
    if (entry.config.find_first_of("\t\n") != std::string::npos) continue;  // a name the format cannot keep
    text += entry.kind + "\t" + entry.config + (entry.kind == "policies" ? "\t" + entry.journal : "") + "\n";
  }
  platform::FileSystem* files = platform::FileSystem::Default();
  // An empty record removes the file instead of leaving an empty one, and a file that is already
  // absent counts as success.
  if (text.empty()) return !files->Exists(path) || files->RemoveFile(path) == 0;
  return files->WriteFileAtomically(path, text);
}

void AddOnce(std::vector<Delivered>* record, const Delivered& entry) {
  // A configuration delivered twice in one run, or found both in this run and in the old record,
  // is kept only once.
  if (std::find(record->begin(), record->end(), entry) == record->end()) record->push_back(entry);
}

class Run {
 public:
  Run(const AgentUser& user, bool dry_run, const AgentObserver& observer)
      : user_(user), dry_run_(dry_run), observer_(observer) {}

  bool ok() const { return ok_; }

  void Step(const std::string& config, const char* step, bool ok, const std::string& text) {
    // One failed step fails the whole run, and a later success does not undo that.
    if (!ok) ok_ = false;
    if (observer_.step) observer_.step(AgentStep{config, step, ok, text});
  }
  void Change(const std::string& line) {
    if (observer_.change) observer_.change(line);
  }

  void Deliver(CTavDatabase* database, DWORD id) {
    CConfigurationObj config;
    config.Restore(database, id);
    const std::string name = config.GetName().str();
    if (!config.IsValid() || database->GetLastError() != kZdbOk) {
      Step(name.empty() ? "Id " + std::to_string(id) : name, "restore", false,
           std::string("cannot read the configuration: ") + ZDBStatusText(database->GetLastError()));
      // One unreadable configuration stops all withdrawal in this run, since what it delivered
      // earlier may still apply.
      all_restored_ = false;
      return;
    }
    // The name and journal are recorded before any step runs, so a configuration that still
    // applies is never withdrawn, even if a later step fails.
    applying_names_.push_back(name);
    applying_journals_.push_back(PolicyJournalPath(config));
    // The tree is pruned to the user's nodes before the registry, menu and policy steps see it.
    KeepNodesFor(&config, user_);
    Step(name, "restore", true, "configuration Id " + std::to_string(id));
    Registry(&config);
    Menu(&config);
    Policies(&config);
  }

 private:
  const char* Would() const { return dry_run_ ? "would be " : ""; }

  void Registry(CConfigurationObj* config) {
    const std::string name = config->GetName().str();
    const std::string key = (CStringExt(kProgramMenuKeyId, nullptr) + "\\Programs").str();
    // A dry run only plans the start menu changes, reports each planned line and counts them.
    if (dry_run_) {
      std::string error;
      int changes = 0;
      const bool planned = PlanStartMenu(config, [&](const std::string& line) {
        ++changes;
        Change(line);
      }, &error);
      Step(name, "registry", planned,
           planned ? std::to_string(changes) + " changes would be made in HKEY_CURRENT_USER for " + key : error);
      return;
    }
    config->PopulateStartMenu(nullptr);
    // The walk reports nothing; the key it opens first tells whether the user's hive took it.
    HKEY opened = nullptr;
    // PopulateStartMenu reports nothing, so the program menu key it writes first is opened here to
    // check that the user's hive took it.
    const LONG result = RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened);
    if (result == ERROR_SUCCESS) RegCloseKey(opened);
    Step(name, "registry", result == ERROR_SUCCESS,
         result == ERROR_SUCCESS ? "delivered below HKEY_CURRENT_USER\\" + key
                                 : "the program menu key HKEY_CURRENT_USER\\" + key + " could not be written (" +
                                       std::to_string(result) + ")");
  }

  void Menu(CConfigurationObj* config) {
    const std::string name = config->GetName().str();
    XdgFolders folders;
    std::string error;
    int written = 0, removed = 0, failed = 0;
    const bool delivered =
        XdgFolders::FromEnvironment(&folders, &error) &&
        DeliverXdgMenu(config, folders, dry_run_, [&](const XdgChange& change) {
          // Failed changes are counted on their own, and the written and removed counts include
          // only changes that did not fail.
          if (change.phase == XdgChange::kFailed) ++failed;
          if (change.phase != XdgChange::kFailed && change.action == XdgChange::kWrite) ++written;
          if (change.phase != XdgChange::kFailed &&
              (change.action == XdgChange::kRemove || change.action == XdgChange::kRemoveFolder)) {
            ++removed;
          }
          Change(DescribeXdgChange(change));
        }, &error);
    // Only a successful menu delivery is recorded, so a failed one is not withdrawn later by its
    // name.
    if (delivered) AddOnce(&delivered_, Delivered{"menu", name, ""});
    Step(name, "menu", delivered,
         delivered ? std::to_string(written) + " files " + Would() + "written, " + std::to_string(removed) + " " +
                         Would() + "removed in " + folders.data_home + " and " + folders.config_home
                   : error + (failed ? " (" + std::to_string(failed) + " files failed)" : ""));
  }

  void Policies(CConfigurationObj* config) {
    const std::string name = config->GetName().str();
    const int count = config->GetPolicies()->GetCount();
    // Without policies there is no journal to open, so nothing is added to the record.
    if (count == 0) {
      Step(name, "policies", true, "no policies");
      return;
    }
    const std::string journal = PolicyJournalPath(*config);
    if (journal.empty()) {
      Step(name, "policies", false, "cannot make the folder of the policy journal");
      return;
    }
    std::string error;
    const bool applied = ApplyPolicies(config, journal, dry_run_, [&](const PolicyChange& change) {
      // Journal writes are not reported to the observer.
      if (change.phase != PolicyChange::kJournaled) Change(DescribeChange(change));
    }, &error);
    // Whatever was written is in the journal, also after a failure: it can be taken back.
    if (dry_run_ ? applied : platform::FileSystem::Default()->Exists(journal)) {
      AddOnce(&delivered_, Delivered{"policies", name, journal});
    }
    Step(name, "policies", applied,
         applied ? std::to_string(count) + " policies " + Would() + "applied, journal " + journal : error);
  }

 public:
  // Takes back what an earlier run delivered for a configuration that no longer applies, and
  // records what this run delivered. When a configuration could not be read, nothing is taken back:
  // it may still apply.
  void WithdrawWhatNoLongerApplies() {
    const std::string path = RecordPath();
    // The new record starts with this run's deliveries, and old entries are added to it.
    std::vector<Delivered> record = delivered_;
    for (const Delivered& entry : ReadRecord(path)) {
      // Menu entries match by configuration name and policy entries by journal path.
      const bool applies =
          entry.kind == "menu"
              ? std::find(applying_names_.begin(), applying_names_.end(), entry.config) != applying_names_.end()
              : std::find(applying_journals_.begin(), applying_journals_.end(), entry.journal) !=
                    applying_journals_.end();
      // An old entry is kept when it still applies, when a configuration could not be read, or
      // when its withdrawal failed, so that the next run tries again.
      if (applies || !all_restored_ || !Withdraw(entry)) AddOnce(&record, entry);
    }
    // A dry run leaves the record as it was.
    if (!dry_run_ && !WriteRecord(path, record)) {
      Step("", "record", false, "cannot write " + (path.empty() ? std::string("the agent's record") : path));
    }
  }

 private:
  bool Withdraw(const Delivered& entry) {
    std::string error;
    int changes = 0;
    // The value comes from whichever of the two branches runs.
    bool done;
    if (entry.kind == "menu") {
      done = UndeliverXdgMenu(entry.config, dry_run_, [&](const XdgChange& change) {
        ++changes;
        Change(DescribeXdgChange(change));
      }, &error);
    } else {
      done = RevertPolicies(entry.journal, dry_run_, [&](const PolicyChange& change) {
        ++changes;
        Change(DescribeChange(change));
      }, &error);
    }
    Step(entry.config, entry.kind == "menu" ? "withdraw menu" : "withdraw policies", done,
         done ? "no longer applies: " + std::to_string(changes) + " changes " + (dry_run_ ? "would be " : "") + "made"
              : error);
    return done;
  }

  // Bound to the caller's objects, which must outlive the Run.
  const AgentUser& user_;
  const bool dry_run_;
  const AgentObserver& observer_;
  bool ok_ = true;
  // Cleared by any failed restore, and it blocks all withdrawal.
  bool all_restored_ = true;
  std::vector<std::string> applying_names_;
  std::vector<std::string> applying_journals_;
  std::vector<Delivered> delivered_;  // by this run
};

}  // namespace

bool RecipientNamesUser(const CNetworkObj& recipient, const AgentUser& user) {
  const std::string name = recipient.GetName().str();
  switch (recipient.m_Type) {
    case CNetworkObj::kUser:
      // User names match exactly, while workstation names ignore case.
      return name == user.name;
    case CNetworkObj::kGroup:
      return std::find(user.groups.begin(), user.groups.end(), name) != user.groups.end();
    case CNetworkObj::kWorkstation:
      // A user without a host is never named by a workstation recipient.
      return !user.host.empty() && SameIgnoringCase(name, user.host);
    default:
      return false;
  }
}

bool FindConfigurationsFor(CTavDatabase* database, const AgentUser& user, std::vector<DWORD>* ids,
                           std::string* error) {
  ids->clear();
  // The read lock is held for the whole search, so the Ids and recipient rows come from one state
  // of the store.
  CZelReadLock lock(database);
  if (!lock.IsLocked()) {
    *error = std::string("cannot read the store: ") + ZDBStatusText(lock.GetStatus());
    return false;
  }
  std::vector<DWORD> stored;
  {
    model::SharedRecordset desktops(database, CConfigurationObj::s_szDesktops);
    if (!desktops) {
      *error = "the store has no configurations table";
      return false;
    }
    desktops->SelectIndex(kDesktopsByIdIndex);
    for (int more = desktops->MoveFirst(); more; more = desktops->MoveNext()) {
      // A row that cannot be read ends the walk, and the status below tells whether that was the
      // normal end of the table.
      if (!desktops->Edit()) break;
      stored.push_back(model::FieldDWord(desktops.get(), CBrowsableObj::s_szID));
    }
    const WORD status = desktops->GetLastError();
    // Reaching the end of the table is the normal way out, and only other statuses are errors.
    if (status != kZdbOk && status != kZdbEndOfTable) {
      *error = std::string("cannot read the configurations: ") + ZDBStatusText(status);
      return false;
    }
  }
  for (DWORD id : stored) {
    // The configuration's node row with its recipients, without the tree below it.
    CNodeObj node;
    node.Restore(database, id);
    if (database->GetLastError() != kZdbOk) {
      *error = std::string("cannot read the recipients of configuration Id ") + std::to_string(id) + ": " +
               ZDBStatusText(database->GetLastError());
      return false;
    }
    // A top-level configuration without recipients is delivered to nobody, unlike the nodes inside
    // it, which apply to everyone.
    if (node.GetRights()->GetCount() > 0 && NodeIsFor(&node, user)) ids->push_back(id);
  }
  return true;
}

void KeepNodesFor(CConfigurationObj* config, const AgentUser& user) { KeepChildrenFor(config->GetNodes(), user); }

bool RunLoginAgent(CTavDatabase* database, const AgentUser& user, bool dry_run, const AgentObserver& observer) {
  Run run(user, dry_run, observer);
  std::vector<DWORD> ids;
  std::string error;
  if (!FindConfigurationsFor(database, user, &ids, &error)) {
    // When the search fails, nothing is delivered or withdrawn, so a store that cannot be read
    // never takes back earlier deliveries.
    run.Step("", "find", false, error);
    return false;
  }
  // Finding nothing is reported as a success, and the withdrawal that follows then takes back
  // everything recorded for the user.
  if (ids.empty()) run.Step("", "find", true, "nothing applies to user '" + user.name + "'");
  for (DWORD id : ids) run.Deliver(database, id);
  run.WithdrawWhatNoLongerApplies();
  return run.ok();
}

}  // namespace delivery
