/*
 * Implements the configuration row store on top of any RawConnection. The constructor prepares one
 * statement per operation. Each method then binds values in parameter order, steps, and copies
 * columns into or out of the row structs. Reads return false, or append nothing, when no row
 * matches; writes bind a whole row and run it; transaction calls pass straight to the connection.
 * The SQL text uses ?N parameters and double-quoted left and right, so the connection must accept
 * that text.
 */
#include "statement_config_rows.h"

#include <utility>

namespace bench {

namespace {

// This order fixes ?1 to ?13 in the node insert and update, and the column indexes that TakeNode
// reads. BindNode binds in the same order, so a column added or moved here must be added or moved
// in both.
const char kNodeColumns[] =
    "config_id, id, parent_id, ordinal, type, name, description, show_mode, network_mask, icon_path, icon_index,"
    " hot_key, help_text";

using StatementPtr = std::unique_ptr<RawStatement>;

class StatementConfigRows final : public ConfigRowStore {
 public:
  explicit StatementConfigRows(std::unique_ptr<RawConnection> connection) : connection_(std::move(connection)) {
    // max over an empty table still yields one row holding NULL, so this query always has a row to
    // step.
    last_node_ = Prepare("SELECT max(id) FROM nodes");

    const std::string desktop_columns = "zeloid, id, name, is_active, roaming, local, revision, hash, revision_date";
    read_desktop_ = Prepare("SELECT " + desktop_columns + " FROM desktops WHERE id = ?1");
    insert_desktop_ = Prepare("INSERT INTO desktops(" + desktop_columns + ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // The WHERE reuses ?2, the id, so BindDesktop's single order serves both insert and update;
    // the id column is set to its own value.
    update_desktop_ = Prepare(
        "UPDATE desktops SET zeloid = ?1, id = ?2, name = ?3, is_active = ?4, roaming = ?5, local = ?6,"
        " revision = ?7, hash = ?8, revision_date = ?9 WHERE id = ?2");
    delete_desktop_ = Prepare("DELETE FROM desktops WHERE id = ?1");

    const std::string node_columns = kNodeColumns;
    read_node_ = Prepare("SELECT " + node_columns + " FROM nodes WHERE id = ?1");
    read_children_ = Prepare("SELECT " + node_columns + " FROM nodes WHERE parent_id = ?1 ORDER BY pos");
    insert_node_ = Prepare("INSERT INTO nodes(" + node_columns +
                           ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    // As for desktops, ?2 is both the new id and the key, so BindNode serves insert and update
    // alike.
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
    // Here the key is ?1 and the id column is not set. BindGroup binds the id first, so insert and
    // update share it; the item statements work the same way.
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

    // Only links of type 0 are read, added or deleted, so rows of other types in the table are
    // left alone. ORDER BY pos returns targets in insertion order.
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

    // Only the id is selected: these two queries serve to count rows by stepping through them.
    read_rights_ = Prepare("SELECT id FROM rights WHERE owner_id = ?1 ORDER BY pos");
    delete_rights_ = Prepare("DELETE FROM rights WHERE owner_id = ?1");
    read_policies_ = Prepare("SELECT policy_id FROM policies WHERE config_id = ?1 ORDER BY pos");
    delete_policies_ = Prepare("DELETE FROM policies WHERE config_id = ?1");
  }

  void BeginRead() override { connection_->BeginRead(); }
  void BeginWrite() override { connection_->BeginWrite(); }
  void Commit() override { connection_->Commit(); }
  // Steps once and stops, so the statement never reaches its end by itself; the explicit Reset
  // releases it for the next call. Returns 0 when Step finds no row.
  DWORD LastNodeId() override {
    DWORD last = 0;
    if (last_node_->Step()) last = last_node_->Dword(0);
    last_node_->Reset();
    return last;
  }

  // When no row matches, Step returns false at once, and the SQLite statement has then already
  // reset itself. After a row, Reset ends the statement early, so the next call binds from ?1
  // again.
  bool ReadDesktop(DWORD id, DesktopRow* row) override {
    RawStatement& s = *read_desktop_;
    if (!s.Int(id).Step()) return false;
    // The guid and the date are raw blobs of their struct sizes, as BindDesktop writes them.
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
  void InsertDesktop(const DesktopRow& row) override { BindDesktop(*insert_desktop_, row).Run(); }
  void UpdateDesktop(const DesktopRow& row) override { BindDesktop(*update_desktop_, row).Run(); }
  void DeleteDesktop(DWORD id) override { delete_desktop_->Int(id).Run(); }

  bool ReadNode(DWORD id, NodeRow* row) override {
    if (!read_node_->Int(id).Step()) return false;
    TakeNode(*read_node_, row);
    read_node_->Reset();
    return true;
  }
  // Appends to `rows` without clearing it, with the children in pos order, which is insertion
  // order. The loop runs until Step returns false; for SqliteStatement that also resets the
  // statement for the next parent.
  void ReadChildren(DWORD parent, std::vector<NodeRow>* rows) override {
    read_children_->Int(parent);
    while (read_children_->Step()) TakeNode(*read_children_, &rows->emplace_back());
  }
  void InsertNode(const NodeRow& row) override { BindNode(*insert_node_, row).Run(); }
  void UpdateNode(const NodeRow& row) override { BindNode(*update_node_, row).Run(); }
  void DeleteNode(DWORD id) override { delete_node_->Int(id).Run(); }
  // Removes every node of one configuration in a single statement instead of one DeleteNode per
  // id.
  void DeleteNodesOfConfig(DWORD config) override { delete_config_nodes_->Int(config).Run(); }

  bool ReadGroup(DWORD id, GroupRow* row) override {
    RawStatement& s = *read_group_;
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
  void InsertGroup(const GroupRow& row) override { BindGroup(*insert_group_, row).Run(); }
  void UpdateGroup(const GroupRow& row) override { BindGroup(*update_group_, row).Run(); }
  void DeleteGroup(DWORD id) override { delete_group_->Int(id).Run(); }

  bool ReadItem(DWORD id, ItemRow* row) override {
    RawStatement& s = *read_item_;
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
  void InsertItem(const ItemRow& row) override { BindItem(*insert_item_, row).Run(); }
  void UpdateItem(const ItemRow& row) override { BindItem(*update_item_, row).Run(); }
  void DeleteItem(DWORD id) override { delete_item_->Int(id).Run(); }

  // Appends to `targets` without clearing it first.
  void ReadLinks(DWORD owner, std::vector<DWORD>* targets) override {
    read_links_->Int(owner);
    while (read_links_->Step()) targets->push_back(read_links_->Dword(0));
  }
  void InsertLink(DWORD owner, DWORD target) override { insert_link_->Int(owner).Int(target).Run(); }
  void DeleteLink(DWORD owner, DWORD target) override { delete_link_->Int(owner).Int(target).Run(); }
  void DeleteLinks(DWORD owner) override { delete_links_->Int(owner).Run(); }

  bool ReadTarget(DWORD id, TargetRow* row) override {
    RawStatement& s = *read_target_;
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
  // Binds inline, in the order of the column list, ?1 to ?8.
  void InsertTarget(const TargetRow& row) override {
    RawStatement& s = *insert_target_;
    s.Int(row.id).Text(row.command_line).Int(row.hash).Int(row.ordinal).Int(row.platform);
    s.Int(row.machine).Text(row.version).Int(row.byte_count).Run();
  }

  // Zero when the owner has no rights rows.
  int CountRights(DWORD owner) override { return CountRows(*read_rights_, owner); }
  void DeleteRights(DWORD owner) override { delete_rights_->Int(owner).Run(); }
  int CountPolicies(DWORD config) override { return CountRows(*read_policies_, config); }
  void DeletePolicies(DWORD config) override { delete_policies_->Int(config).Run(); }

 private:
  StatementPtr Prepare(const std::string& sql) { return connection_->Prepare(sql); }

  // Steps to the end, so the statement finishes and needs no explicit Reset before the next key.
  // The count is of rows read: three rows for the key give 3.
  static int CountRows(RawStatement& query, DWORD key) {
    int count = 0;
    query.Int(key);
    while (query.Step()) ++count;
    return count;
  }
  // Binds ?1 to ?9 in desktop_columns order; the guid and date go in as blobs of their struct
  // sizes, matching what ReadDesktop reads back.
  static RawStatement& BindDesktop(RawStatement& s, const DesktopRow& row) {
    s.Blob(&row.guid, sizeof row.guid).Int(row.id).Text(row.name).Int(row.active).Int(row.roaming).Int(row.local);
    return s.Int(row.revision).Int(row.hash).Blob(row.date, sizeof row.date);
  }
  // Thirteen binds in kNodeColumns order; one missing or extra bind shifts every later parameter.
  static RawStatement& BindNode(RawStatement& s, const NodeRow& row) {
    s.Int(row.config_id).Int(row.id).Int(row.parent_id).Int(row.ordinal).Int(row.type).Text(row.name);
    s.Text(row.description).Int(row.show_mode).Int(row.network_mask).Text(row.icon_path).Int(row.icon_index);
    return s.Int(row.hot_key).Text(row.help_text);
  }
  // Reads columns 0 to 12 in kNodeColumns order. read_node_ and read_children_ both select exactly
  // that list, so one reader serves both.
  static void TakeNode(const RawStatement& s, NodeRow* row) {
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
  // The id first, then the rectangle, z order and mask, matching ?1 to ?7 of both group
  // statements.
  static RawStatement& BindGroup(RawStatement& s, const GroupRow& row) {
    s.Int(row.id).Int(row.left).Int(row.top).Int(row.right).Int(row.bottom).Int(row.z_order);
    return s.Int(row.platform_mask);
  }
  // Matches ?1 to ?7 of both item statements, with the id first.
  static RawStatement& BindItem(RawStatement& s, const ItemRow& row) {
    s.Int(row.id).Int(row.app_id).Text(row.arguments).Int(row.prompt_for_args).Text(row.startup_folder);
    return s.Int(row.meter).Int(row.load_leveling);
  }

  // First, so that it goes after the statements.
  std::unique_ptr<RawConnection> connection_;
  // Each statement carries its bindings and cursor from one call to the next. Every method leaves
  // it finished or reset, so the next call starts binding from ?1.
  StatementPtr last_node_;
  StatementPtr read_desktop_, insert_desktop_, update_desktop_, delete_desktop_;
  StatementPtr read_node_, read_children_, insert_node_, update_node_, delete_node_, delete_config_nodes_;
  StatementPtr read_group_, insert_group_, update_group_, delete_group_;
  StatementPtr read_item_, insert_item_, update_item_, delete_item_;
  StatementPtr read_links_, insert_link_, delete_link_, delete_links_;
  StatementPtr read_target_, insert_target_;
  StatementPtr read_rights_, delete_rights_, read_policies_, delete_policies_;
};

}  // namespace

// Takes ownership of the connection; every statement is prepared before this returns.
std::unique_ptr<ConfigRowStore> MakeStatementConfigRows(std::unique_ptr<RawConnection> connection) {
  return std::make_unique<StatementConfigRows>(std::move(connection));
}

}  // namespace bench
