// The operations of the web console's JSON API over one open store, free of HTTP (routes.h maps
// requests to them). Reads restore the configuration afresh for every request, so that the page
// sees what other processes stored; changes restore, compare and save under one hold of the
// store's write lock.
//
// The caller makes the calls one at a time (the store handle and the library objects are not
// shared between threads) and owns the database, which stays open for the object's life.
#ifndef TAVCTL_SERVE_CONSOLE_API_H_
#define TAVCTL_SERVE_CONSOLE_API_H_

#include <nlohmann/json.hpp>
#include <memory>
#include <string>

#include "tavobj/configuration_obj.h"
#include "tavobj/platform/image_list.h"
#include "tavobj/tav_database.h"

namespace tavctl::serve {

// What an operation answers: an HTTP status and a body of its content type. Errors are JSON
// objects {"error": message}.
struct ApiReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::string download_name;  // not empty: the body is offered as a file of this name

  static ApiReply Json(const nlohmann::json& object, int status = 200);
  static ApiReply Error(int status, const std::string& message);
};

class ConsoleApi {
 public:
  ConsoleApi(CTavDatabase* database, std::string store_name, bool read_only);
  ~ConsoleApi();

  // {store, readOnly}
  ApiReply Info() const;
  // {configurations: [configuration...]}
  ApiReply Configurations();
  // {configuration, revision, tree}: the tree as the library fills a tree control (groups and
  // items, children in ordinal order), each entry {id, kind, name, image, ordinal, children}.
  ApiReply Tree(DWORD config_id);
  // {node, rows}: the list a group fills (its children in ordinal order), each row {id, kind, name,
  // description, image, ordinal}.
  ApiReply GroupList(DWORD config_id, DWORD group_id);
  // {node, recipients}: a group, item or the configuration with its recipients.
  ApiReply Node(DWORD config_id, DWORD node_id);
  // {revision, policies: [policy...]}
  ApiReply Policies(DWORD config_id);
  // The PNG of image `index` of the configuration's image lists (16 or 32 pixels a side).
  ApiReply Image(DWORD config_id, int index, bool small);
  // The text report of the configuration; with `download`, offered as "<name>.txt".
  ApiReply Report(DWORD config_id, bool download);
  // {user, applies, configuration, lines}: whether the configuration's recipients name `user`, and
  // what delivering the user's part of it (the groups and items whose recipients name the user or
  // that have none) to the program menu and the user's freedesktop menu, and applying its
  // policies, would change, one line each. Nothing is changed. The registry and the policy
  // journal looked at are those of the user running the console.
  ApiReply Preview(DWORD config_id, const std::string& user);
  // Applies the change `action` (config_edits.h) to the configuration when its stored revision is
  // still `request["revision"]`, and saves it: {revision, text, made?}. 409 when another change
  // was stored meanwhile (nothing is written), 403 in a read-only console.
  ApiReply Change(DWORD config_id, const std::string& action, const nlohmann::json& request);

 private:
  struct Restored;
  // Restores the configuration with its images filled; a reply other than 200 when it cannot.
  ApiReply Restore(DWORD config_id, Restored* restored);

  CTavDatabase* m_pDatabase;
  std::string m_StoreName;
  bool m_bReadOnly;
  // The image lists of the configuration whose tree was served last, for the image requests that
  // follow it.
  DWORD m_ImagesConfig = kUnassignedId;
  DWORD m_ImagesRevision = 0;
  std::unique_ptr<CImageList> m_pLargeImages;
  std::unique_ptr<CImageList> m_pSmallImages;
};

}  // namespace tavctl::serve

#endif  // TAVCTL_SERVE_CONSOLE_API_H_
