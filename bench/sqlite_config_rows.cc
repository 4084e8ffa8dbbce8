#include "sqlite_config_rows.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <utility>

namespace bench {

namespace {

const char kSchema[] =
    "CREATE TABLE desktops(pos INTEGER PRIMARY KEY AUTOINCREMENT, zeloid BLOB NOT NULL, id INTEGER NOT NULL,"
    " name TEXT NOT NULL, is_active INTEGER NOT NULL, roaming INTEGER NOT NULL, local INTEGER NOT NULL,"
    " revision INTEGER NOT NULL, hash INTEGER NOT NULL, revision_date BLOB NOT NULL);"
    "CREATE INDEX desktops_by_guid ON desktops(zeloid);"
    "CREATE UNIQUE INDEX desktops_by_id ON desktops(id);"
    "CREATE UNIQUE INDEX desktops_by_hash ON desktops(hash);"
    "CREATE TABLE policies(pos INTEGER PRIMARY KEY AUTOINCREMENT, config_id INTEGER NOT NULL,"
    " policy_id INTEGER NOT NULL, provider BLOB NOT NULL, ordinal INTEGER NOT NULL, key INTEGER NOT NULL,"
    " sub_key TEXT NOT NULL, value_name TEXT NOT NULL, value_type INTEGER NOT NULL, value BLOB NOT NULL,"
    " state INTEGER NOT NULL);"
    "CREATE INDEX policies_by_config ON policies(config_id);"
    "CREATE UNIQUE INDEX policies_by_id ON policies(policy_id);"
    "CREATE INDEX policies_by_provider ON policies(provider);"
    "CREATE TABLE rights(pos INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL, owner_id INTEGER NOT NULL,"
    " ordinal INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL, address BLOB NOT NULL,"
    " server TEXT NOT NULL, site TEXT NOT NULL, net_type INTEGER NOT NULL, flags INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX rights_by_id ON rights(id);"
    "CREATE INDEX rights_by_owner ON rights(owner_id);"
    "CREATE INDEX rights_by_name ON rights(name);"
    "CREATE TABLE nodes(pos INTEGER PRIMARY KEY AUTOINCREMENT, config_id INTEGER NOT NULL, id INTEGER NOT NULL,"
    " parent_id INTEGER NOT NULL, ordinal INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL,"
    " description TEXT NOT NULL, show_mode INTEGER NOT NULL, network_mask INTEGER NOT NULL,"
    " icon_path TEXT NOT NULL, icon_index INTEGER NOT NULL, hot_key INTEGER NOT NULL, help_text TEXT NOT NULL);"
    "CREATE INDEX nodes_by_config ON nodes(config_id);"
    "CREATE UNIQUE INDEX nodes_by_id ON nodes(id);"
    "CREATE INDEX nodes_by_parent ON nodes(parent_id);"
    "CREATE TABLE groups(pos INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL, \"left\" INTEGER NOT NULL,"
    " top INTEGER NOT NULL, \"right\" INTEGER NOT NULL, bottom INTEGER NOT NULL, z_order INTEGER NOT NULL,"
    " platform_mask INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX groups_by_id ON groups(id);"
    "CREATE TABLE items(pos INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL, app_id INTEGER NOT NULL,"
    " arguments TEXT NOT NULL, prompt_for_args INTEGER NOT NULL, startup_folder TEXT NOT NULL,"
    " meter INTEGER NOT NULL, load_leveling INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX items_by_id ON items(id);"
    "CREATE INDEX items_by_app ON items(app_id);"
    "CREATE TABLE links(pos INTEGER PRIMARY KEY AUTOINCREMENT, owner_id INTEGER NOT NULL,"
    " target_id INTEGER NOT NULL, type INTEGER NOT NULL);"
    "CREATE INDEX links_by_owner ON links(owner_id);"
    "CREATE INDEX links_by_target ON links(target_id);"
    "CREATE TABLE targets(pos INTEGER PRIMARY KEY AUTOINCREMENT, target_id INTEGER NOT NULL,"
    " command_line TEXT NOT NULL, hash INTEGER NOT NULL, ordinal INTEGER NOT NULL, platform INTEGER NOT NULL,"
    " machine INTEGER NOT NULL, version TEXT NOT NULL, byte_count INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX targets_by_id ON targets(target_id);"
    "CREATE INDEX targets_by_hash ON targets(hash);";

const char kNodeColumns[] =
    "config_id, id, parent_id, ordinal, type, name, description, show_mode, network_mask, icon_path, icon_index,"
    " hot_key, help_text";

[[noreturn]] void Fail(sqlite3* db, const char* what) {
  std::fprintf(stderr, "config baseline: %s: %s\n", what, sqlite3_errmsg(db));
  std::abort();
}

// One prepared statement: Bind* from parameter 1 on, then Run (no rows) or Step (rows).
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK) {
      Fail(db, sql.c_str());
    }
  }
  Statement(Statement&& other) noexcept { *this = std::move(other); }
  Statement& operator=(Statement&& other) noexcept {
    std::swap(db_, other.db_);
    std::swap(statement_, other.statement_);
    std::swap(bound_, other.bound_);
    return *this;
  }
  ~Statement() { sqlite3_finalize(statement_); }

  Statement& Int(sqlite3_int64 value) {
    sqlite3_bind_int64(statement_, ++bound_, value);
    return *this;
  }
  Statement& Text(const std::string& value) {
    sqlite3_bind_text(statement_, ++bound_, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    return *this;
  }
  Statement& Blob(const void* value, int size) {
    sqlite3_bind_blob(statement_, ++bound_, value, size, SQLITE_STATIC);
    return *this;
  }
  // True while there is a row; false (and reset) at the end.
  bool Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(db_, sqlite3_sql(statement_));
    Reset();
    return false;
  }
  void Run() {
    while (Step()) {
    }
  }
  // Ends a query before its last row.
  void Reset() {
    sqlite3_reset(statement_);
    bound_ = 0;
  }

  DWORD Dword(int column) const { return static_cast<DWORD>(sqlite3_column_int64(statement_, column)); }
  WORD Word(int column) const { return static_cast<WORD>(sqlite3_column_int64(statement_, column)); }
  int32_t Long(int column) const { return static_cast<int32_t>(sqlite3_column_int64(statement_, column)); }
  std::string String(int column) const {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)),
                       static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }
  void Bytes(int column, void* into, size_t size) const {
    const size_t stored = static_cast<size_t>(sqlite3_column_bytes(statement_, column));
    std::memset(into, 0, size);
    if (stored) std::memcpy(into, sqlite3_column_blob(statement_, column), std::min(size, stored));
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  int bound_ = 0;
};

class SqliteConfigRows final : public ConfigRowStore {
 public:
  explicit SqliteConfigRows(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail(db_, path.c_str());
    Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    Exec(kSchema);
    begin_read_ = Prepare("BEGIN");
    begin_write_ = Prepare("BEGIN IMMEDIATE");
    commit_ = Prepare("COMMIT");
    last_node_ = Prepare("SELECT max(id) FROM nodes");

    const std::string desktop_columns = "zeloid, id, name, is_active, roaming, local, revision, hash, revision_date";
    read_desktop_ = Prepare("SELECT " + desktop_columns + " FROM desktops WHERE id = ?1");
    insert_desktop_ = Prepare("INSERT INTO desktops(" + desktop_columns + ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    update_desktop_ = Prepare(
        "UPDATE desktops SET zeloid = ?1, id = ?2, name = ?3, is_active = ?4, roaming = ?5, local = ?6,"
        " revision = ?7, hash = ?8, revision_date = ?9 WHERE id = ?2");
    delete_desktop_ = Prepare("DELETE FROM desktops WHERE id = ?1");

    const std::string node_columns = kNodeColumns;
    read_node_ = Prepare("SELECT " + node_columns + " FROM nodes WHERE id = ?1");
    read_children_ = Prepare("SELECT " + node_columns + " FROM nodes WHERE parent_id = ?1 ORDER BY pos");
    insert_node_ = Prepare("INSERT INTO nodes(" + node_columns +
                           ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    update_node_ = Prepare(
        "UPDATE nodes SET config_id = ?1, id = ?2, parent_id = ?3, ordinal = ?4, type = ?5, name = ?6,"
        " description = ?7, show_mode = ?8, network_mask = ?9, icon_path = ?10, icon_index = ?11, hot_key = ?12,"
        " help_text = ?13 WHERE id = ?2");
    delete_node_ = Prepare("DELETE FROM nodes WHERE id = ?1");
    delete_config_nodes_ = Prepare("DELETE FROM nodes WHERE config_id = ?1");

    read_group_ = Prepare("SELECT id, \"left\", top, \"right\", bottom, z_order, platform_mask FROM groups WHERE id = ?1");
    insert_group_ = Prepare(
        "INSERT INTO groups(id, \"left\", top, \"right\", bottom, z_order, platform_mask) VALUES(?1, ?2, ?3, ?4, ?5,"
        " ?6, ?7)");
    update_group_ = Prepare(
        "UPDATE groups SET \"left\" = ?2, top = ?3, \"right\" = ?4, bottom = ?5, z_order = ?6, platform_mask = ?7"
        " WHERE id = ?1");
    delete_group_ = Prepare("DELETE FROM groups WHERE id = ?1");

    read_item_ = Prepare(
        "SELECT id, app_id, arguments, prompt_for_args, startup_folder, meter, load_leveling FROM items WHERE id = ?1");
    insert_item_ = Prepare(
        "INSERT INTO items(id, app_id, arguments, prompt_for_args, startup_folder, meter, load_leveling)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    update_item_ = Prepare(
        "UPDATE items SET app_id = ?2, arguments = ?3, prompt_for_args = ?4, startup_folder = ?5, meter = ?6,"
        " load_leveling = ?7 WHERE id = ?1");
    delete_item_ = Prepare("DELETE FROM items WHERE id = ?1");

    read_links_ = Prepare("SELECT target_id FROM links WHERE owner_id = ?1 AND type = 0 ORDER BY pos");
    insert_link_ = Prepare("INSERT INTO links(owner_id, target_id, type) VALUES(?1, ?2, 0)");
    delete_link_ = Prepare("DELETE FROM links WHERE owner_id = ?1 AND target_id = ?2 AND type = 0");
    delete_links_ = Prepare("DELETE FROM links WHERE owner_id = ?1 AND type = 0");

    read_target_ = Prepare(
        "SELECT target_id, command_line, hash, ordinal, platform, machine, version, byte_count FROM targets"
        " WHERE target_id = ?1");
    insert_target_ = Prepare(
        "INSERT INTO targets(target_id, command_line, hash, ordinal, platform, machine, version, byte_count)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");

    read_rights_ = Prepare("SELECT id FROM rights WHERE owner_id = ?1 ORDER BY pos");
    delete_rights_ = Prepare("DELETE FROM rights WHERE owner_id = ?1");
    read_policies_ = Prepare("SELECT policy_id FROM policies WHERE config_id = ?1 ORDER BY pos");
    delete_policies_ = Prepare("DELETE FROM policies WHERE config_id = ?1");
  }
  // The statements are finalised after this, as the members go; the connection closes with the last.
  ~SqliteConfigRows() override { sqlite3_close_v2(db_); }

  void BeginRead() override { begin_read_.Run(); }
  void BeginWrite() override { begin_write_.Run(); }
  void Commit() override { commit_.Run(); }
  DWORD LastNodeId() override {
    DWORD last = 0;
    if (last_node_.Step()) last = last_node_.Dword(0);
    last_node_.Reset();
    return last;
  }

  bool ReadDesktop(DWORD id, DesktopRow* row) override {
    if (!read_desktop_.Int(id).Step()) return false;
    Statement& s = read_desktop_;
    s.Bytes(0, &row->guid, sizeof row->guid);
    row->id = s.Dword(1);
    row->name = s.String(2);
    row->active = s.Word(3);
    row->roaming = s.Word(4);
    row->local = s.Word(5);
    row->revision = s.Dword(6);
    row->hash = s.Dword(7);
    s.Bytes(8, row->date, sizeof row->date);
    s.Reset();
    return true;
  }
  void InsertDesktop(const DesktopRow& row) override { BindDesktop(insert_desktop_, row).Run(); }
  void UpdateDesktop(const DesktopRow& row) override { BindDesktop(update_desktop_, row).Run(); }
  void DeleteDesktop(DWORD id) override { delete_desktop_.Int(id).Run(); }

  bool ReadNode(DWORD id, NodeRow* row) override {
    if (!read_node_.Int(id).Step()) return false;
    TakeNode(read_node_, row);
    read_node_.Reset();
    return true;
  }
  void ReadChildren(DWORD parent, std::vector<NodeRow>* rows) override {
    read_children_.Int(parent);
    while (read_children_.Step()) TakeNode(read_children_, &rows->emplace_back());
  }
  void InsertNode(const NodeRow& row) override { BindNode(insert_node_, row).Run(); }
  void UpdateNode(const NodeRow& row) override { BindNode(update_node_, row).Run(); }
  void DeleteNode(DWORD id) override { delete_node_.Int(id).Run(); }
  void DeleteNodesOfConfig(DWORD config) override { delete_config_nodes_.Int(config).Run(); }

  bool ReadGroup(DWORD id, GroupRow* row) override {
    Statement& s = read_group_;
    if (!s.Int(id).Step()) return false;
    row->id = s.Dword(0);
    row->left = s.Long(1);
    row->top = s.Long(2);
    row->right = s.Long(3);
    row->bottom = s.Long(4);
    row->z_order = s.Long(5);
    row->platform_mask = s.Dword(6);
    s.Reset();
    return true;
  }
  void InsertGroup(const GroupRow& row) override { BindGroup(insert_group_, row).Run(); }
  void UpdateGroup(const GroupRow& row) override { BindGroup(update_group_, row).Run(); }
  void DeleteGroup(DWORD id) override { delete_group_.Int(id).Run(); }

  bool ReadItem(DWORD id, ItemRow* row) override {
    Statement& s = read_item_;
    if (!s.Int(id).Step()) return false;
    row->id = s.Dword(0);
    row->app_id = s.Dword(1);
    row->arguments = s.String(2);
    row->prompt_for_args = s.Word(3);
    row->startup_folder = s.String(4);
    row->meter = s.Word(5);
    row->load_leveling = s.Word(6);
    s.Reset();
    return true;
  }
  void InsertItem(const ItemRow& row) override { BindItem(insert_item_, row).Run(); }
  void UpdateItem(const ItemRow& row) override { BindItem(update_item_, row).Run(); }
  void DeleteItem(DWORD id) override { delete_item_.Int(id).Run(); }

  void ReadLinks(DWORD owner, std::vector<DWORD>* targets) override {
    read_links_.Int(owner);
    while (read_links_.Step()) targets->push_back(read_links_.Dword(0));
  }
  void InsertLink(DWORD owner, DWORD target) override { insert_link_.Int(owner).Int(target).Run(); }
  void DeleteLink(DWORD owner, DWORD target) override { delete_link_.Int(owner).Int(target).Run(); }
  void DeleteLinks(DWORD owner) override { delete_links_.Int(owner).Run(); }

  bool ReadTarget(DWORD id, TargetRow* row) override {
    Statement& s = read_target_;
    if (!s.Int(id).Step()) return false;
    row->id = s.Dword(0);
    row->command_line = s.String(1);
    row->hash = s.Dword(2);
    row->ordinal = s.Word(3);
    row->platform = s.Dword(4);
    row->machine = s.Dword(5);
    row->version = s.String(6);
    row->byte_count = s.Dword(7);
    s.Reset();
    return true;
  }
  void InsertTarget(const TargetRow& row) override {
    insert_target_.Int(row.id).Text(row.command_line).Int(row.hash).Int(row.ordinal).Int(row.platform);
    insert_target_.Int(row.machine).Text(row.version).Int(row.byte_count).Run();
  }

  int CountRights(DWORD owner) override { return CountRows(read_rights_, owner); }
  void DeleteRights(DWORD owner) override { delete_rights_.Int(owner).Run(); }
  int CountPolicies(DWORD config) override { return CountRows(read_policies_, config); }
  void DeletePolicies(DWORD config) override { delete_policies_.Int(config).Run(); }

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, sql);
  }
  Statement Prepare(const std::string& sql) { return Statement(db_, sql); }

  static int CountRows(Statement& query, DWORD key) {
    int count = 0;
    query.Int(key);
    while (query.Step()) ++count;
    return count;
  }
  static Statement& BindDesktop(Statement& s, const DesktopRow& row) {
    s.Blob(&row.guid, sizeof row.guid).Int(row.id).Text(row.name).Int(row.active).Int(row.roaming).Int(row.local);
    return s.Int(row.revision).Int(row.hash).Blob(row.date, sizeof row.date);
  }
  static Statement& BindNode(Statement& s, const NodeRow& row) {
    s.Int(row.config_id).Int(row.id).Int(row.parent_id).Int(row.ordinal).Int(row.type).Text(row.name);
    s.Text(row.description).Int(row.show_mode).Int(row.network_mask).Text(row.icon_path).Int(row.icon_index);
    return s.Int(row.hot_key).Text(row.help_text);
  }
  static void TakeNode(const Statement& s, NodeRow* row) {
    row->config_id = s.Dword(0);
    row->id = s.Dword(1);
    row->parent_id = s.Dword(2);
    row->ordinal = s.Word(3);
    row->type = s.Word(4);
    row->name = s.String(5);
    row->description = s.String(6);
    row->show_mode = s.Dword(7);
    row->network_mask = s.Dword(8);
    row->icon_path = s.String(9);
    row->icon_index = s.Word(10);
    row->hot_key = s.Dword(11);
    row->help_text = s.String(12);
  }
  static Statement& BindGroup(Statement& s, const GroupRow& row) {
    s.Int(row.id).Int(row.left).Int(row.top).Int(row.right).Int(row.bottom).Int(row.z_order);
    return s.Int(row.platform_mask);
  }
  static Statement& BindItem(Statement& s, const ItemRow& row) {
    s.Int(row.id).Int(row.app_id).Text(row.arguments).Int(row.prompt_for_args).Text(row.startup_folder);
    return s.Int(row.meter).Int(row.load_leveling);
  }

  sqlite3* db_ = nullptr;
  Statement begin_read_, begin_write_, commit_, last_node_;
  Statement read_desktop_, insert_desktop_, update_desktop_, delete_desktop_;
  Statement read_node_, read_children_, insert_node_, update_node_, delete_node_, delete_config_nodes_;
  Statement read_group_, insert_group_, update_group_, delete_group_;
  Statement read_item_, insert_item_, update_item_, delete_item_;
  Statement read_links_, insert_link_, delete_link_, delete_links_;
  Statement read_target_, insert_target_;
  Statement read_rights_, delete_rights_, read_policies_, delete_policies_;
};

}  // namespace

std::unique_ptr<ConfigRowStore> MakeSqliteConfigRows(const std::string& path) {
  return std::make_unique<SqliteConfigRows>(path);
}

}  // namespace bench
