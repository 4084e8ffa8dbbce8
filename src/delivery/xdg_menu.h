// Delivery of a configuration to the freedesktop application menu of the current user.
//
// What is written, for the configuration named C (its name made file-safe: S = "tav-" followed by
// the name with every character other than letters, digits, "." and "_" turned into "-"):
//   $XDG_DATA_HOME/applications/S/<item>.desktop        each delivered item, as its smart-link
//                                                       file (a Desktop Entry of type Application)
//   $XDG_DATA_HOME/desktop-directories/S-<group>.directory   each delivered group (Type=Directory,
//                                                       its name and description)
//   $XDG_CONFIG_HOME/menus/applications-merged/S.menu   one menu file merged into the desktop's
//                                                       "Applications" menu: a submenu per group,
//                                                       nested as the groups are, each with a
//                                                       <Layout> that keeps the configuration's
//                                                       order of subgroups and items
// <item> and <group> are the node's file-safe name and its Id (or, for a node never stored, its
// place in the walk), so an item keeps its file from one delivery to the next. Groups are
// delivered as the registry delivery delivers them: hidden groups and the groups named Desktop or
// Personal are passed over with everything in them, and so are items without targets.
//
// A manifest of every file written and folder made (in the platform's "xdg-menu" service folder,
// one per configuration and user) lets a later delivery replace exactly that set (a file of the
// last delivery that is no longer wanted is removed) and an undelivery remove exactly it: files the
// user had in these folders stay as they are, and a file of the menu's name that the user had
// before is never overwritten (the delivery fails on it). A delivered file that was changed since
// it was written is not removed. Folders that a delivery made are removed by the undelivery when
// they are empty again.
//
// No write follows a symbolic link below $XDG_DATA_HOME or $XDG_CONFIG_HOME (NoFollowFolder): a
// link where a menu folder or file should be makes that file fail, and nothing is written through
// it. XDG_DATA_HOME and XDG_CONFIG_HOME default to $HOME/.local/share and $HOME/.config; each
// must be an absolute path.
#ifndef TAVOBJ_DELIVERY_XDG_MENU_H_
#define TAVOBJ_DELIVERY_XDG_MENU_H_

#include <functional>
#include <string>

class CConfigurationObj;

namespace delivery {

struct XdgFolders {
  std::string data_home;
  std::string config_home;
  // From the environment, with the defaults above. False when a folder is not absolute or, for the
  // defaults, when HOME is not set.
  static bool FromEnvironment(XdgFolders* folders, std::string* error);
};

struct XdgChange {
  enum Action {
    kWrite,
    kRemove,
    kRemoveFolder,
    kKeep,      // a delivered file that is not removed (note: why)
    kPassOver,  // a group or item of the configuration that is not delivered (path: which; note: why)
  };
  enum Phase { kPlanned, kDone, kFailed };
  Action action = kWrite;
  Phase phase = kPlanned;
  std::string path;
  std::string note;  // why it failed, or why a file is kept
};

// "write PATH", "remove PATH", ... with ": FAILED reason" or ": note"; a planned change begins with
// "would ".
std::string DescribeXdgChange(const XdgChange& change);

using XdgObserver = std::function<void(const XdgChange&)>;

// Delivers `config` into `folders` (items are made through the smart-link component, which the
// caller has registered and initialised). With `dry_run`, only tells `observer` what it would write
// and remove. True when every file was written and every stale one removed; otherwise *error.
bool DeliverXdgMenu(CConfigurationObj* config, const XdgFolders& folders, bool dry_run, const XdgObserver& observer,
                    std::string* error);

// Removes what the last delivery of the configuration named `config_name` wrote. With `dry_run`,
// only tells what it would remove. No manifest: false with *error, nothing changed.
bool UndeliverXdgMenu(const std::string& config_name, bool dry_run, const XdgObserver& observer, std::string* error);

}  // namespace delivery

#endif  // TAVOBJ_DELIVERY_XDG_MENU_H_
