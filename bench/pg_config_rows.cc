#include "pg_config_rows.h"

#include <endian.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

namespace {

// The tables, in the schema that the session's search path names. Each non-unique index ends in
// pos, so that the rows of one key come in stored order straight from the index.
const char kSchema[] =
    "CREATE TABLE desktops(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, zeloid bytea NOT NULL,"
    " id bigint NOT NULL, name text NOT NULL, is_active bigint NOT NULL, roaming bigint NOT NULL,"
    " local bigint NOT NULL, revision bigint NOT NULL, hash bigint NOT NULL, revision_date bytea NOT NULL);"
    "CREATE INDEX desktops_by_guid ON desktops(zeloid, pos);"
    "CREATE UNIQUE INDEX desktops_by_id ON desktops(id);"
    "CREATE UNIQUE INDEX desktops_by_hash ON desktops(hash);"
    "CREATE TABLE policies(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, config_id bigint NOT NULL,"
    " policy_id bigint NOT NULL, provider bytea NOT NULL, ordinal bigint NOT NULL, key bigint NOT NULL,"
    " sub_key text NOT NULL, value_name text NOT NULL, value_type bigint NOT NULL, value bytea NOT NULL,"
    " state bigint NOT NULL);"
    "CREATE INDEX policies_by_config ON policies(config_id, pos);"
    "CREATE UNIQUE INDEX policies_by_id ON policies(policy_id);"
    "CREATE INDEX policies_by_provider ON policies(provider, pos);"
    "CREATE TABLE rights(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, id bigint NOT NULL,"
    " owner_id bigint NOT NULL, ordinal bigint NOT NULL, type bigint NOT NULL, name text NOT NULL,"
    " address bytea NOT NULL, server text NOT NULL, site text NOT NULL, net_type bigint NOT NULL,"
    " flags bigint NOT NULL);"
    "CREATE UNIQUE INDEX rights_by_id ON rights(id);"
    "CREATE INDEX rights_by_owner ON rights(owner_id, pos);"
    "CREATE INDEX rights_by_name ON rights(name, pos);"
    "CREATE TABLE nodes(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, config_id bigint NOT NULL,"
    " id bigint NOT NULL, parent_id bigint NOT NULL, ordinal bigint NOT NULL, type bigint NOT NULL,"
    " name text NOT NULL, description text NOT NULL, show_mode bigint NOT NULL, network_mask bigint NOT NULL,"
    " icon_path text NOT NULL, icon_index bigint NOT NULL, hot_key bigint NOT NULL, help_text text NOT NULL);"
    "CREATE INDEX nodes_by_config ON nodes(config_id, pos);"
    "CREATE UNIQUE INDEX nodes_by_id ON nodes(id);"
    "CREATE INDEX nodes_by_parent ON nodes(parent_id, pos);"
    "CREATE TABLE groups(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, id bigint NOT NULL,"
    " \"left\" bigint NOT NULL, top bigint NOT NULL, \"right\" bigint NOT NULL, bottom bigint NOT NULL,"
    " z_order bigint NOT NULL, platform_mask bigint NOT NULL);"
    "CREATE UNIQUE INDEX groups_by_id ON groups(id);"
    "CREATE TABLE items(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, id bigint NOT NULL,"
    " app_id bigint NOT NULL, arguments text NOT NULL, prompt_for_args bigint NOT NULL,"
    " startup_folder text NOT NULL, meter bigint NOT NULL, load_leveling bigint NOT NULL);"
    "CREATE UNIQUE INDEX items_by_id ON items(id);"
    "CREATE INDEX items_by_app ON items(app_id, pos);"
    "CREATE TABLE links(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, owner_id bigint NOT NULL,"
    " target_id bigint NOT NULL, type bigint NOT NULL);"
    "CREATE INDEX links_by_owner ON links(owner_id, pos);"
    "CREATE INDEX links_by_target ON links(target_id, pos);"
    "CREATE TABLE targets(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, target_id bigint NOT NULL,"
    " command_line text NOT NULL, hash bigint NOT NULL, ordinal bigint NOT NULL, platform bigint NOT NULL,"
    " machine bigint NOT NULL, version text NOT NULL, byte_count bigint NOT NULL);"
    "CREATE UNIQUE INDEX targets_by_id ON targets(target_id);"
    "CREATE INDEX targets_by_hash ON targets(hash, pos);";

const char kNodeColumns[] =
    "config_id, id, parent_id, ordinal, type, name, description, show_mode, network_mask, icon_path, icon_index,"
    " hot_key, help_text";

// The key of the advisory lock that writers take.
constexpr std::int64_t kWriteLockKey = 0x7461766f626a;

[[noreturn]] void Fail(PGconn* conn, const std::string& what) {
  std::fprintf(stderr, "config server baseline: %s: %s\n", what.c_str(), PQerrorMessage(conn));
  std::abort();
}

void Exec(PGconn* conn, const std::string& sql) {
  PGresult* result = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  PQclear(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(conn, sql);
}

// One prepared statement: Int/Text/Blob bind the values from $1 on, Run executes it (binary values
// and results) and ends the binding; the rows stay readable until the next Run.
class Statement {
 public:
  Statement() = default;
  Statement(PGconn* conn, const std::string& sql) : conn_(conn), name_("s" + std::to_string(++count_)) {
    PGresult* result = PQprepare(conn, name_.c_str(), sql.c_str(), 0, nullptr);
    const bool prepared = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!prepared) Fail(conn, sql);
  }
  Statement(Statement&& other) noexcept { *this = std::move(other); }
  Statement& operator=(Statement&& other) noexcept {
    std::swap(conn_, other.conn_);
    std::swap(name_, other.name_);
    std::swap(values_, other.values_);
    std::swap(result_, other.result_);
    return *this;
  }
  ~Statement() { PQclear(result_); }

  Statement& Int(std::int64_t value) {
    const std::uint64_t network = htobe64(static_cast<std::uint64_t>(value));
    values_.emplace_back(reinterpret_cast<const char*>(&network), sizeof network);
    return *this;
  }
  Statement& Text(const std::string& value) {
    values_.push_back(value);
    return *this;
  }
  Statement& Blob(const void* value, size_t size) {
    values_.emplace_back(static_cast<const char*>(value), size);
    return *this;
  }
  // The number of rows it returned.
  int Run() {
    std::vector<const char*> values;
    std::vector<int> lengths, formats(values_.size(), 1);
    for (const std::string& value : values_) {
      values.push_back(value.data());
      lengths.push_back(static_cast<int>(value.size()));
    }
    PQclear(result_);
    result_ = PQexecPrepared(conn_, name_.c_str(), static_cast<int>(values_.size()), values.data(), lengths.data(),
                             formats.data(), 1);
    values_.clear();
    const ExecStatusType status = PQresultStatus(result_);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(conn_, name_);
    return PQntuples(result_);
  }

  std::int64_t Integer(int row, int column) const {
    if (PQgetisnull(result_, row, column)) return 0;
    std::uint64_t network;
    std::memcpy(&network, PQgetvalue(result_, row, column), sizeof network);
    return static_cast<std::int64_t>(be64toh(network));
  }
  DWORD Dword(int row, int column) const { return static_cast<DWORD>(Integer(row, column)); }
  WORD Word(int row, int column) const { return static_cast<WORD>(Integer(row, column)); }
  int32_t Long(int row, int column) const { return static_cast<int32_t>(Integer(row, column)); }
  std::string String(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column), static_cast<size_t>(PQgetlength(result_, row, column)));
  }
  void Bytes(int row, int column, void* into, size_t size) const {
    const size_t stored = static_cast<size_t>(PQgetlength(result_, row, column));
    std::memset(into, 0, size);
    std::memcpy(into, PQgetvalue(result_, row, column), std::min(size, stored));
  }

 private:
  static inline int count_ = 0;  // names the statements of the connection

  PGconn* conn_ = nullptr;
  std::string name_;
  std::vector<std::string> values_;
  PGresult* result_ = nullptr;
};

class PgConfigRows final : public ConfigRowStore {
 public:
  PgConfigRows(const std::string& uri, const std::string& schema) : schema_(schema) {
    const char* keywords[] = {"dbname", nullptr};
    const char* values[] = {uri.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) Fail(conn_, "connect");
    // The schema name is the benchmark's own (letters, digits and '_').
    Exec(conn_, "SET client_min_messages = warning; CREATE SCHEMA " + schema_ + "; SET search_path = " + schema_);
    Exec(conn_, kSchema);
    begin_read_ = Prepare("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    begin_write_ = Prepare("BEGIN");
    lock_write_ = Prepare("SELECT pg_catalog.pg_advisory_xact_lock($1)");
    commit_ = Prepare("COMMIT");
    last_node_ = Prepare("SELECT max(id) FROM nodes");

    const std::string desktop_columns = "zeloid, id, name, is_active, roaming, local, revision, hash, revision_date";
    read_desktop_ = Prepare("SELECT " + desktop_columns + " FROM desktops WHERE id = $1");
    insert_desktop_ = Prepare("INSERT INTO desktops(" + desktop_columns + ") VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9)");
    update_desktop_ = Prepare(
        "UPDATE desktops SET zeloid = $1, name = $3, is_active = $4, roaming = $5, local = $6, revision = $7,"
        " hash = $8, revision_date = $9 WHERE id = $2");
    delete_desktop_ = Prepare("DELETE FROM desktops WHERE id = $1");

    const std::string node_columns = kNodeColumns;
    read_node_ = Prepare("SELECT " + node_columns + " FROM nodes WHERE id = $1");
    read_children_ = Prepare("SELECT " + node_columns + " FROM nodes WHERE parent_id = $1 ORDER BY parent_id, pos");
    insert_node_ = Prepare("INSERT INTO nodes(" + node_columns +
                           ") VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)");
    update_node_ = Prepare(
        "UPDATE nodes SET config_id = $1, parent_id = $3, ordinal = $4, type = $5, name = $6, description = $7,"
        " show_mode = $8, network_mask = $9, icon_path = $10, icon_index = $11, hot_key = $12, help_text = $13"
        " WHERE id = $2");
    delete_node_ = Prepare("DELETE FROM nodes WHERE id = $1");
    delete_config_nodes_ = Prepare("DELETE FROM nodes WHERE config_id = $1");

    read_group_ = Prepare("SELECT id, \"left\", top, \"right\", bottom, z_order, platform_mask FROM groups WHERE id = $1");
    insert_group_ = Prepare(
        "INSERT INTO groups(id, \"left\", top, \"right\", bottom, z_order, platform_mask) VALUES($1, $2, $3, $4, $5,"
        " $6, $7)");
    update_group_ = Prepare(
        "UPDATE groups SET \"left\" = $2, top = $3, \"right\" = $4, bottom = $5, z_order = $6, platform_mask = $7"
        " WHERE id = $1");
    delete_group_ = Prepare("DELETE FROM groups WHERE id = $1");

    read_item_ = Prepare(
        "SELECT id, app_id, arguments, prompt_for_args, startup_folder, meter, load_leveling FROM items WHERE id = $1");
    insert_item_ = Prepare(
        "INSERT INTO items(id, app_id, arguments, prompt_for_args, startup_folder, meter, load_leveling)"
        " VALUES($1, $2, $3, $4, $5, $6, $7)");
    update_item_ = Prepare(
        "UPDATE items SET app_id = $2, arguments = $3, prompt_for_args = $4, startup_folder = $5, meter = $6,"
        " load_leveling = $7 WHERE id = $1");
    delete_item_ = Prepare("DELETE FROM items WHERE id = $1");

    read_links_ = Prepare("SELECT target_id FROM links WHERE owner_id = $1 AND type = 0 ORDER BY owner_id, pos");
    insert_link_ = Prepare("INSERT INTO links(owner_id, target_id, type) VALUES($1, $2, 0)");
    delete_link_ = Prepare("DELETE FROM links WHERE owner_id = $1 AND target_id = $2 AND type = 0");
    delete_links_ = Prepare("DELETE FROM links WHERE owner_id = $1 AND type = 0");

    read_target_ = Prepare(
        "SELECT target_id, command_line, hash, ordinal, platform, machine, version, byte_count FROM targets"
        " WHERE target_id = $1");
    insert_target_ = Prepare(
        "INSERT INTO targets(target_id, command_line, hash, ordinal, platform, machine, version, byte_count)"
        " VALUES($1, $2, $3, $4, $5, $6, $7, $8)");

    read_rights_ = Prepare("SELECT id FROM rights WHERE owner_id = $1 ORDER BY owner_id, pos");
    delete_rights_ = Prepare("DELETE FROM rights WHERE owner_id = $1");
    read_policies_ = Prepare("SELECT policy_id FROM policies WHERE config_id = $1 ORDER BY config_id, pos");
    delete_policies_ = Prepare("DELETE FROM policies WHERE config_id = $1");
  }
  ~PgConfigRows() override {
    Exec(conn_, "DROP SCHEMA " + schema_ + " CASCADE");
    PQfinish(conn_);
  }

  void BeginRead() override { begin_read_.Run(); }
  void BeginWrite() override {
    begin_write_.Run();
    lock_write_.Int(kWriteLockKey).Run();
  }
  void Commit() override { commit_.Run(); }
  DWORD LastNodeId() override {
    last_node_.Run();
    return last_node_.Dword(0, 0);
  }

  bool ReadDesktop(DWORD id, DesktopRow* row) override {
    Statement& s = read_desktop_;
    if (s.Int(id).Run() == 0) return false;
    s.Bytes(0, 0, &row->guid, sizeof row->guid);
    row->id = s.Dword(0, 1);
    row->name = s.String(0, 2);
    row->active = s.Word(0, 3);
    row->roaming = s.Word(0, 4);
    row->local = s.Word(0, 5);
    row->revision = s.Dword(0, 6);
    row->hash = s.Dword(0, 7);
    s.Bytes(0, 8, row->date, sizeof row->date);
    return true;
  }
  void InsertDesktop(const DesktopRow& row) override { BindDesktop(insert_desktop_, row).Run(); }
  void UpdateDesktop(const DesktopRow& row) override { BindDesktop(update_desktop_, row).Run(); }
  void DeleteDesktop(DWORD id) override { delete_desktop_.Int(id).Run(); }

  bool ReadNode(DWORD id, NodeRow* row) override {
    if (read_node_.Int(id).Run() == 0) return false;
    TakeNode(read_node_, 0, row);
    return true;
  }
  void ReadChildren(DWORD parent, std::vector<NodeRow>* rows) override {
    const int count = read_children_.Int(parent).Run();
    for (int row = 0; row < count; ++row) TakeNode(read_children_, row, &rows->emplace_back());
  }
  void InsertNode(const NodeRow& row) override { BindNode(insert_node_, row).Run(); }
  void UpdateNode(const NodeRow& row) override { BindNode(update_node_, row).Run(); }
  void DeleteNode(DWORD id) override { delete_node_.Int(id).Run(); }
  void DeleteNodesOfConfig(DWORD config) override { delete_config_nodes_.Int(config).Run(); }

  bool ReadGroup(DWORD id, GroupRow* row) override {
    Statement& s = read_group_;
    if (s.Int(id).Run() == 0) return false;
    row->id = s.Dword(0, 0);
    row->left = s.Long(0, 1);
    row->top = s.Long(0, 2);
    row->right = s.Long(0, 3);
    row->bottom = s.Long(0, 4);
    row->z_order = s.Long(0, 5);
    row->platform_mask = s.Dword(0, 6);
    return true;
  }
  void InsertGroup(const GroupRow& row) override { BindGroup(insert_group_, row).Run(); }
  void UpdateGroup(const GroupRow& row) override { BindGroup(update_group_, row).Run(); }
  void DeleteGroup(DWORD id) override { delete_group_.Int(id).Run(); }

  bool ReadItem(DWORD id, ItemRow* row) override {
    Statement& s = read_item_;
    if (s.Int(id).Run() == 0) return false;
    row->id = s.Dword(0, 0);
    row->app_id = s.Dword(0, 1);
    row->arguments = s.String(0, 2);
    row->prompt_for_args = s.Word(0, 3);
    row->startup_folder = s.String(0, 4);
    row->meter = s.Word(0, 5);
    row->load_leveling = s.Word(0, 6);
    return true;
  }
  void InsertItem(const ItemRow& row) override { BindItem(insert_item_, row).Run(); }
  void UpdateItem(const ItemRow& row) override { BindItem(update_item_, row).Run(); }
  void DeleteItem(DWORD id) override { delete_item_.Int(id).Run(); }

  void ReadLinks(DWORD owner, std::vector<DWORD>* targets) override {
    const int count = read_links_.Int(owner).Run();
    for (int row = 0; row < count; ++row) targets->push_back(read_links_.Dword(row, 0));
  }
  void InsertLink(DWORD owner, DWORD target) override { insert_link_.Int(owner).Int(target).Run(); }
  void DeleteLink(DWORD owner, DWORD target) override { delete_link_.Int(owner).Int(target).Run(); }
  void DeleteLinks(DWORD owner) override { delete_links_.Int(owner).Run(); }

  bool ReadTarget(DWORD id, TargetRow* row) override {
    Statement& s = read_target_;
    if (s.Int(id).Run() == 0) return false;
    row->id = s.Dword(0, 0);
    row->command_line = s.String(0, 1);
    row->hash = s.Dword(0, 2);
    row->ordinal = s.Word(0, 3);
    row->platform = s.Dword(0, 4);
    row->machine = s.Dword(0, 5);
    row->version = s.String(0, 6);
    row->byte_count = s.Dword(0, 7);
    return true;
  }
  void InsertTarget(const TargetRow& row) override {
    insert_target_.Int(row.id).Text(row.command_line).Int(row.hash).Int(row.ordinal).Int(row.platform);
    insert_target_.Int(row.machine).Text(row.version).Int(row.byte_count).Run();
  }

  int CountRights(DWORD owner) override { return read_rights_.Int(owner).Run(); }
  void DeleteRights(DWORD owner) override { delete_rights_.Int(owner).Run(); }
  int CountPolicies(DWORD config) override { return read_policies_.Int(config).Run(); }
  void DeletePolicies(DWORD config) override { delete_policies_.Int(config).Run(); }

 private:
  Statement Prepare(const std::string& sql) { return Statement(conn_, sql); }

  static Statement& BindDesktop(Statement& s, const DesktopRow& row) {
    s.Blob(&row.guid, sizeof row.guid).Int(row.id).Text(row.name).Int(row.active).Int(row.roaming).Int(row.local);
    return s.Int(row.revision).Int(row.hash).Blob(row.date, sizeof row.date);
  }
  static Statement& BindNode(Statement& s, const NodeRow& row) {
    s.Int(row.config_id).Int(row.id).Int(row.parent_id).Int(row.ordinal).Int(row.type).Text(row.name);
    s.Text(row.description).Int(row.show_mode).Int(row.network_mask).Text(row.icon_path).Int(row.icon_index);
    return s.Int(row.hot_key).Text(row.help_text);
  }
  static void TakeNode(const Statement& s, int at, NodeRow* row) {
    row->config_id = s.Dword(at, 0);
    row->id = s.Dword(at, 1);
    row->parent_id = s.Dword(at, 2);
    row->ordinal = s.Word(at, 3);
    row->type = s.Word(at, 4);
    row->name = s.String(at, 5);
    row->description = s.String(at, 6);
    row->show_mode = s.Dword(at, 7);
    row->network_mask = s.Dword(at, 8);
    row->icon_path = s.String(at, 9);
    row->icon_index = s.Word(at, 10);
    row->hot_key = s.Dword(at, 11);
    row->help_text = s.String(at, 12);
  }
  static Statement& BindGroup(Statement& s, const GroupRow& row) {
    s.Int(row.id).Int(row.left).Int(row.top).Int(row.right).Int(row.bottom).Int(row.z_order);
    return s.Int(row.platform_mask);
  }
  static Statement& BindItem(Statement& s, const ItemRow& row) {
    s.Int(row.id).Int(row.app_id).Text(row.arguments).Int(row.prompt_for_args).Text(row.startup_folder);
    return s.Int(row.meter).Int(row.load_leveling);
  }

  PGconn* conn_ = nullptr;
  std::string schema_;
  Statement begin_read_, begin_write_, lock_write_, commit_, last_node_;
  Statement read_desktop_, insert_desktop_, update_desktop_, delete_desktop_;
  Statement read_node_, read_children_, insert_node_, update_node_, delete_node_, delete_config_nodes_;
  Statement read_group_, insert_group_, update_group_, delete_group_;
  Statement read_item_, insert_item_, update_item_, delete_item_;
  Statement read_links_, insert_link_, delete_link_, delete_links_;
  Statement read_target_, insert_target_;
  Statement read_rights_, delete_rights_, read_policies_, delete_policies_;
};

}  // namespace

std::unique_ptr<ConfigRowStore> MakePgConfigRows(const std::string& uri, const std::string& schema) {
  return std::make_unique<PgConfigRows>(uri, schema);
}

}  // namespace bench
