/*
 * Serves the web console's JSON API by restoring a configuration from the store for each request
 * and turning the library's tree, list, image and export output into JSON, PNG or text. Every read
 * goes through Restore, which sorts the nodes by ordinal and fills two image lists whose indices
 * the tree and list entries carry as "image". Tree keeps the image lists it filled so that the
 * Image requests that follow can read them without restoring again. Change is the only writer: it
 * holds the write lock and a transaction across the revision check, the edit and the save, and
 * rolls back on any refusal.
 */
#include "serve/console_api.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "components/smart_link.h"
#include "delivery/login_agent.h"
#include "delivery/policy_delivery.h"
#include "delivery/policy_journal.h"
#include "delivery/start_menu_plan.h"
#include "delivery/xdg_menu.h"
#include "json_view.h"
#include "platform/user_account.h"
#include "config_store.h"
#include "names.h"
#include "serve/config_edits.h"
#include "serve/node_order.h"
#include "serve/png_image.h"
#include "tavobj/engine/status.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/component.h"
#include "tavobj/platform/file.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/list_ctrl.h"
#include "tavobj/platform/tree_ctrl.h"
#include "tavobj/policy_obj.h"
#include "tavobj/zel_lock.h"

namespace tavctl::serve {

using nlohmann::json;

namespace {

// Gives the library's text for a status followed by its number, so both a person and a log search
// can read it.
std::string StatusText(WORD status) { return std::string(ZDBStatusText(status)) + " (status " + std::to_string(status) + ")"; }

// A node the library reports as not valid has no usable Id, so the page gets null rather than a
// number.
json NullableId(const CBrowsableObj* object) { return object->IsValid() ? json(object->GetId()) : json(nullptr); }

// Walks the tree control recursively, so the JSON nests as deeply as the groups do; each item's
// data is the node pointer the library stored when it filled the control.
json TreeEntry(const CTreeCtrl& tree, HTREEITEM item) {
  int image = -1, selected = -1;
  tree.GetItemImage(item, image, selected);
  const auto* node = reinterpret_cast<const CNodeObj*>(tree.GetItemData(item));
  json entry = {{"id", NullableId(node)},
                {"kind", KindWord(node)},
                {"name", tree.GetItemText(item).c_str()},
                {"image", image},
                {"ordinal", node->GetOrdinal()}};
  json children = json::array();
  for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
    children.push_back(TreeEntry(tree, child));
  }
  entry["children"] = std::move(children);
  return entry;
}

// Each entry of the node's rights list is read as a network object and turned into one recipient.
json RecipientsJson(CNodeObj* node) {
  json list = json::array();
  CObList* rights = node->GetRights();
  for (POSITION position = rights->GetHeadPosition(); position;) {
    list.push_back(RecipientJson(*static_cast<CNetworkObj*>(rights->GetNext(position))));
  }
  return list;
}

// The node `id` of `config` (its own Id names the configuration), or null.
CNodeObj* FindNode(CConfigurationObj* config, DWORD id) {
  // Checked first because the configuration is not among the nodes Find searches; Find is limited
  // to node classes, so an Id of a policy or recipient gives null.
  if (id == config->GetId()) return config;
  return static_cast<CNodeObj*>(config->Find(id, RUNTIME_CLASS(CNodeObj)));
}

// 32-bit images with a mask, starting room for 16 and growing by 16.
std::unique_ptr<CImageList> NewImageList(int size) {
  auto images = std::make_unique<CImageList>();
  images->Create(size, size, ILC_COLOR32 | ILC_MASK, 16, 16);
  return images;
}

// A file name made of the configuration's name: letters, digits, "-" and "_" kept, anything else
// (a path separator, a quote) turned into "_".
std::string ReportFileName(const std::string& name) {
  // isalnum gets the byte as unsigned char so that bytes above 127 are never passed as negative
  // values; each byte it rejects, other than "-", becomes "_". For example "Q3 plan/HQ" gives
  // "Q3_plan_HQ.txt", and an empty name gives "configuration.txt".
  std::string file;
  for (char c : name) file.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_');
  return (file.empty() ? "configuration" : file) + ".txt";
}

// The buffer starts zeroed and gethostname may fill at most all but its last byte, so the name
// stays terminated even when cut short; on failure the host is empty.
std::string HostName() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

}  // namespace

// Owns a restored configuration together with the image lists it was filled into; the "image"
// numbers in its JSON are indices into these lists.
struct ConsoleApi::Restored {
  std::unique_ptr<CConfigurationObj> config;
  std::unique_ptr<CImageList> large;
  std::unique_ptr<CImageList> small;
};

ApiReply ApiReply::Json(const json& object, int status) {
  ApiReply reply;
  reply.status = status;
  // The library's texts are bytes; one that is not UTF-8 is shown as U+FFFD rather than refused.
  reply.body = object.dump(-1, ' ', false, json::error_handler_t::replace);
  return reply;
}

// Errors take the same JSON path as any reply, so their message is also dumped with bad UTF-8
// replaced.
ApiReply ApiReply::Error(int status, const std::string& message) { return Json({{"error", message}}, status); }

ConsoleApi::ConsoleApi(CTavDatabase* database, std::string store_name, bool read_only)
    : m_pDatabase(database), m_StoreName(std::move(store_name)), m_bReadOnly(read_only) {}

ConsoleApi::~ConsoleApi() = default;

ApiReply ConsoleApi::Info() const { return ApiReply::Json({{"store", m_StoreName}, {"readOnly", m_bReadOnly}}); }

ApiReply ConsoleApi::Configurations() {
  std::string error;
  json list = json::array();
  const bool read = ForEachConfiguration(m_pDatabase, [&](CConfigurationObj& config) {
    list.push_back(ConfigurationJson(config));
  }, &error);
  if (!read) return ApiReply::Error(500, error);
  return ApiReply::Json({{"configurations", std::move(list)}});
}

// Success is a default reply: status 200 and an empty body, which callers tell from a failure by
// the status alone.
ApiReply ConsoleApi::Restore(DWORD config_id, Restored* restored) {
  restored->config = std::make_unique<CConfigurationObj>();
  CConfigurationObj* config = restored->config.get();
  config->Restore(m_pDatabase, config_id);
  const WORD status = m_pDatabase->GetLastError();
  if (!config->IsValid()) {
    // A configuration that did not restore while the store reported success, a missing key or the
    // end of the table is simply absent (404); any other status is a read failure (500).
    if (status == kZdbOk || status == kZdbKeyNotFound || status == kZdbEndOfTable) {
      return ApiReply::Error(404, "there is no configuration with the Id " + std::to_string(config_id));
    }
    return ApiReply::Error(500, "cannot read the configuration " + std::to_string(config_id) + ": " + StatusText(status));
  }
  // Restored but with an error status: the object exists yet part of it could not be read, so it
  // is not served.
  if (status != kZdbOk) {
    return ApiReply::Error(500, "the configuration " + config->GetName().str() + " is damaged: " + StatusText(status));
  }
  // Sorting comes before the tree, list and image lists are filled, so that all of them show
  // children in ordinal order.
  SortByOrdinal(config);
  restored->large = NewImageList(kLargeIconSize);
  restored->small = NewImageList(kSmallIconSize);
  config->PopulateImageList(restored->large.get(), restored->small.get(), 0);
  return ApiReply();
}

ApiReply ConsoleApi::Tree(DWORD config_id) {
  Restored restored;
  ApiReply failed = Restore(config_id, &restored);
  if (failed.status != 200) return failed;
  CConfigurationObj* config = restored.config.get();
  CTreeCtrl tree;
  // Returns the configuration's own item; null when nothing was added, which the reply shows as a
  // null tree.
  HTREEITEM top = config->PopulateTreeControl(&tree, TVI_ROOT, 1);
  json reply = {{"configuration", ConfigurationJson(*config)},
                {"revision", config->GetRevision()},
                {"tree", top ? TreeEntry(tree, top) : json(nullptr)}};
  // Keep the image lists for the requests of the images that the page makes next.
  m_ImagesConfig = config_id;
  m_ImagesRevision = config->GetRevision();
  m_pLargeImages = std::move(restored.large);
  m_pSmallImages = std::move(restored.small);
  return ApiReply::Json(reply);
}

ApiReply ConsoleApi::GroupList(DWORD config_id, DWORD group_id) {
  Restored restored;
  ApiReply failed = Restore(config_id, &restored);
  if (failed.status != 200) return failed;
  CNodeObj* group = FindNode(restored.config.get(), group_id);
  // A node without a child list is an item, not a group, and is refused as absent.
  if (!group || !group->GetNodes()) {
    return ApiReply::Error(404, "the configuration has no group with the Id " + std::to_string(group_id));
  }
  CListCtrl list;
  group->PopulateListControl(&list, 0);
  json rows = json::array();
  // Column 0 holds the name and column 1 the description, as the library fills the list control.
  for (int row = 0; row < list.GetItemCount(); ++row) {
    const auto* node = reinterpret_cast<const CNodeObj*>(list.GetItemData(row));
    rows.push_back({{"id", NullableId(node)},
                    {"kind", KindWord(node)},
                    {"name", list.GetItemText(row, 0).c_str()},
                    {"description", list.GetItemText(row, 1).c_str()},
                    {"image", list.GetItemImage(row)},
                    {"ordinal", node->GetOrdinal()}});
  }
  return ApiReply::Json({{"revision", restored.config->GetRevision()}, {"node", NodeJson(*group)}, {"rows", rows}});
}

ApiReply ConsoleApi::Node(DWORD config_id, DWORD node_id) {
  Restored restored;
  ApiReply failed = Restore(config_id, &restored);
  if (failed.status != 200) return failed;
  CNodeObj* node = FindNode(restored.config.get(), node_id);
  if (!node) return ApiReply::Error(404, "the configuration has no group or item with the Id " + std::to_string(node_id));
  return ApiReply::Json(
      {{"revision", restored.config->GetRevision()}, {"node", NodeJson(*node)}, {"recipients", RecipientsJson(node)}});
}

ApiReply ConsoleApi::Policies(DWORD config_id) {
  Restored restored;
  ApiReply failed = Restore(config_id, &restored);
  if (failed.status != 200) return failed;
  json list = json::array();
  CObList* policies = restored.config->GetPolicies();
  for (POSITION position = policies->GetHeadPosition(); position;) {
    list.push_back(PolicyJson(*static_cast<CPolicyObj*>(policies->GetNext(position))));
  }
  return ApiReply::Json({{"revision", restored.config->GetRevision()}, {"policies", std::move(list)}});
}

ApiReply ConsoleApi::Image(DWORD config_id, int index, bool small) {
  // Restores only when the cached lists belong to another configuration, and then replaces the
  // cache as Tree would.
  if (m_ImagesConfig != config_id) {
    Restored restored;
    ApiReply failed = Restore(config_id, &restored);
    if (failed.status != 200) return failed;
    m_ImagesConfig = config_id;
    m_ImagesRevision = restored.config->GetRevision();
    m_pLargeImages = std::move(restored.large);
    m_pSmallImages = std::move(restored.small);
  }
  const CImageList* images = small ? m_pSmallImages.get() : m_pLargeImages.get();
  // The icon extracted is a new handle; it is encoded first and destroyed after, so each request
  // frees its own.
  HICON icon = images->ExtractIcon(index);
  if (!icon) return ApiReply::Error(404, "the configuration has no image " + std::to_string(index));
  ApiReply reply;
  reply.body = EncodePng(*icon);
  reply.content_type = "image/png";
  DestroyIcon(icon);
  return reply;
}

ApiReply ConsoleApi::Report(DWORD config_id, bool download) {
  Restored restored;
  ApiReply failed = Restore(config_id, &restored);
  if (failed.status != 200) return failed;
  CMemFile report;
  // Export writes into a memory file, whose bytes become the body unchanged.
  restored.config->Export(report, 0);
  const std::vector<BYTE>& bytes = report.GetData();
  ApiReply reply;
  reply.body.assign(bytes.begin(), bytes.end());
  reply.content_type = "text/plain; charset=utf-8";
  if (download) reply.download_name = ReportFileName(restored.config->GetName().str());
  return reply;
}

ApiReply ConsoleApi::Preview(DWORD config_id, const std::string& user) {
  platform::UserAccount account;
  std::string error;
  // The account and the list of configurations that apply are looked up before the configuration
  // is read, so an unknown user gives 404 even for a configuration Id that does not exist.
  if (!platform::LookUpAccount(user, &account, &error)) return ApiReply::Error(404, error);
  const delivery::AgentUser agent_user{account.name, account.group_names, HostName()};
  std::vector<DWORD> applying;
  if (!delivery::FindConfigurationsFor(m_pDatabase, agent_user, &applying, &error)) return ApiReply::Error(500, error);
  Restored restored;
  ApiReply failed = Restore(config_id, &restored);
  if (failed.status != 200) return failed;
  CConfigurationObj* config = restored.config.get();

  // What the user gets: the groups and items whose recipients name the user (or that have none).
  const bool applies = std::find(applying.begin(), applying.end(), config_id) != applying.end();
  json lines = json::array();
  lines.push_back(applies ? "the configuration's recipients name " + user + ": the login agent delivers it"
                          : "no recipient of the configuration names " + user +
                                ": the login agent would not deliver it; were it delivered:");
  // Prunes this request's own restored copy, which is never saved, so the store and other requests
  // keep the whole tree.
  delivery::KeepNodesFor(config, agent_user);
  auto note = [&](const std::string& line) { lines.push_back(line); };
  // The two menu steps run between CoInitialize and CoUninitialize; the policy step runs after. A
  // step that fails adds its error as a line and the later steps still run.
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  if (!delivery::PlanStartMenu(config, note, &error)) lines.push_back("the program menu delivery would fail: " + error);
  delivery::XdgFolders folders{account.home + "/.local/share", account.home + "/.config"};
  if (!delivery::DeliverXdgMenu(config, folders, true,
                                [&](const delivery::XdgChange& change) { note(delivery::DescribeXdgChange(change)); },
                                &error)) {
    lines.push_back("the freedesktop menu delivery would fail: " + error);
  }
  CoUninitialize();
  if (!delivery::ApplyPolicies(config, delivery::PolicyJournalPath(*config), true,
                               [&](const delivery::PolicyChange& change) { note(delivery::DescribeChange(change)); },
                               &error)) {
    lines.push_back("applying the policies would fail: " + error);
  }
  return ApiReply::Json(
      {{"user", user}, {"applies", applies}, {"configuration", ConfigurationJson(*config)}, {"lines", std::move(lines)}});
}

ApiReply ConsoleApi::Change(DWORD config_id, const std::string& action, const json& request) {
  // The checks run in this order, each before any lock is taken: read-only (403), unknown action
  // (404), then a missing revision (400).
  if (m_bReadOnly) return ApiReply::Error(403, "this console is read-only: nothing can be changed");
  if (!IsConfigEdit(action)) return ApiReply::Error(404, "there is no change called '" + action + "'");
  // A request that is not an object, lacks "revision", or gives it as a negative number, a
  // fraction or a string, is refused.
  const auto loaded = request.is_object() ? request.find("revision") : request.end();
  if (loaded == request.end() || !loaded->is_number_unsigned()) {
    return ApiReply::Error(400, "the request must give the revision of the configuration it changes");
  }
  // The comparison and the save are made under one hold of the write lock, so that no other
  // process can store a change between them; the edit's own writes (a new application of the
  // pool) are rolled back with it when the change is refused.
  CZelLock lock(m_pDatabase);
  if (!lock.IsLocked()) {
    return ApiReply::Error(503, "the store is busy: " + StatusText(lock.GetStatus()) + "; nothing was changed, try again");
  }
  if (!m_pDatabase->BeginTrans()) {
    return ApiReply::Error(500, "cannot change the store: " + StatusText(m_pDatabase->GetLastError()));
  }
  // Every refusal after BeginTrans goes through here so that the transaction is rolled back before
  // the reply leaves.
  auto give_up = [&](const ApiReply& reply) {
    m_pDatabase->Rollback();
    return reply;
  };
  Restored restored;
  restored.config = std::make_unique<CConfigurationObj>();
  CConfigurationObj* config = restored.config.get();
  config->Restore(m_pDatabase, config_id);
  if (!config->IsValid() || m_pDatabase->GetLastError() != kZdbOk) {
    // An absent configuration reads with a success status (404); any other failure is 500.
    return give_up(ApiReply::Error(m_pDatabase->GetLastError() == kZdbOk ? 404 : 500,
                                   "cannot read the configuration " + std::to_string(config_id) + ": " +
                                       StatusText(m_pDatabase->GetLastError())));
  }
  const std::uint64_t revision = loaded->get<std::uint64_t>();
  // For example the page loaded revision 7 and another process has since saved revision 8: the
  // change is refused with 409 and nothing the edit would write reaches the store.
  if (config->GetRevision() != revision) {
    return give_up(ApiReply::Error(
        409, "the configuration " + config->GetName().str() + " was changed by someone else since you loaded it " +
                 "(you loaded revision " + std::to_string(revision) + ", the store holds revision " +
                 std::to_string(config->GetRevision()) + "); nothing was saved: reload it and make your change again"));
  }
  // The edit changes only the tree in memory and the pool's own rows inside this transaction; a
  // status other than 200 undoes both.
  const EditOutcome outcome = ApplyConfigEdit(action, m_pDatabase, config, request);
  if (outcome.status != 200) return give_up(ApiReply::Error(outcome.status, outcome.text));
  config->Save(m_pDatabase);
  if (m_pDatabase->GetLastError() != kZdbOk) {
    return give_up(ApiReply::Error(500, "cannot save the configuration " + config->GetName().str() + ": " +
                                            StatusText(m_pDatabase->GetLastError())));
  }
  if (!m_pDatabase->CommitTrans() || !lock.Unlock()) {
    return ApiReply::Error(500, "the change could not be committed: " + StatusText(m_pDatabase->GetLastError()));
  }
  // The revision in the reply is read after the save, and the page sends it back with its next
  // change; "made" is read after the save too, because a new node only has its Id once saved.
  json reply = {{"revision", config->GetRevision()}, {"text", outcome.text}};
  if (outcome.made) reply["made"] = outcome.made->GetId();
  // The change marker beside the store tells other programs that something changed.
  if (!m_pDatabase->Commit()) reply["warning"] = "the change marker beside the store could not be written";
  return ApiReply::Json(reply);
}

}  // namespace tavctl::serve
