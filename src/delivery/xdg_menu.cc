// The freedesktop menu delivery: the plan of files a configuration makes, the manifest of what was
// written, and the writes and removals, each through folders opened without following links.
#include "delivery/xdg_menu.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "delivery/start_menu_files.h"
#include "platform/file_system.h"
#include "platform/no_follow_folder.h"
#include "platform/settings.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "util/crc32.h"

namespace delivery {
namespace {

constexpr char kManifestHeader[] = "tav-xdg-manifest 1";
constexpr size_t kMaxManifestSize = 16u << 20;
constexpr size_t kMaxEntrySize = 1u << 20;  // a smart-link file is never larger
constexpr char kApplications[] = "applications";
constexpr char kDirectories[] = "desktop-directories";
constexpr char kMenus[] = "menus";
constexpr char kMerged[] = "applications-merged";

// Letters, digits, "." and "_" stay; anything else becomes "-". Never empty.
std::string FileSafe(const std::string& name) {
  std::string safe;
  for (unsigned char c : name) safe += (std::isalnum(c) || c == '.' || c == '_') ? static_cast<char>(c) : '-';
  if (safe.empty() || safe[0] == '.') safe.insert(0, "x");
  return safe;
}

std::string Slug(const std::string& config_name) { return "tav-" + FileSafe(config_name); }

std::vector<std::string> Split(const std::string& relative) {
  std::vector<std::string> parts;
  std::stringstream stream(relative);
  for (std::string part; std::getline(stream, part, '/');) parts.push_back(part);
  return parts;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The only places a delivery writes: anything else named in a manifest is refused, so that a
// damaged or forged manifest cannot make an undelivery remove another file.
bool IsDeliveryFile(const std::vector<std::string>& parts) {
  if (parts.size() == 3 && parts[0] == kApplications) return StartsWith(parts[1], "tav-") && EndsWith(parts[2], ".desktop");
  if (parts.size() == 2 && parts[0] == kDirectories) return StartsWith(parts[1], "tav-") && EndsWith(parts[1], ".directory");
  if (parts.size() == 3 && parts[0] == kMenus && parts[1] == kMerged) {
    return StartsWith(parts[2], "tav-") && EndsWith(parts[2], ".menu");
  }
  return false;
}

bool IsDeliveryFolder(const std::vector<std::string>& parts) {
  if (parts.size() == 1) return parts[0] == kApplications || parts[0] == kDirectories || parts[0] == kMenus;
  if (parts.size() == 2) return (parts[0] == kApplications && StartsWith(parts[1], "tav-")) || (parts[0] == kMenus && parts[1] == kMerged);
  return false;
}

bool IsSafePart(const std::string& part) {
  return !part.empty() && part != "." && part != ".." && part.find_first_of("/\n") == std::string::npos;
}

bool IsRoot(const std::string& root) {
  return !root.empty() && root[0] == '/' && root.find('\n') == std::string::npos;
}

// A file below a root folder: where it is and, for a file to write, what goes in it.
struct FileEntry {
  std::string root;
  std::string relative;  // "applications/tav-x/y.desktop"
  std::uint32_t crc = 0;
  std::string content;
  std::string Path() const { return root + "/" + relative; }
  bool SamePlace(const FileEntry& other) const { return root == other.root && relative == other.relative; }
};

struct Manifest {
  std::vector<FileEntry> folders;  // made by a delivery (crc unused)
  std::vector<FileEntry> files;
};

std::string FormatManifest(const Manifest& manifest) {
  std::string text = std::string(kManifestHeader) + "\n";
  for (const FileEntry& folder : manifest.folders) text += "folder " + folder.root + "\n" + folder.relative + "\n";
  for (const FileEntry& file : manifest.files) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", file.crc);
    text += std::string("file ") + crc + " " + file.root + "\n" + file.relative + "\n";
  }
  return text;
}

// Two lines an entry: "folder ROOT" or "file CRC ROOT", then the path below the root.
bool ParseManifest(const std::string& text, Manifest* manifest, std::string* error) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  if (lines.empty() || lines[0] != kManifestHeader) {
    *error = "not a menu delivery manifest";
    return false;
  }
  for (size_t n = 1; n < lines.size(); n += 2) {
    const std::string& head = lines[n];
    FileEntry entry;
    bool folder = StartsWith(head, "folder ");
    bool file = StartsWith(head, "file ") && head.size() > 14 && head[13] == ' ';
    if (folder) entry.root = head.substr(7);
    if (file) {
      char* end = nullptr;
      const std::string digits = head.substr(5, 8);
      entry.crc = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), &end, 16));
      file = end == digits.c_str() + 8;
      entry.root = head.substr(14);
    }
    if (n + 1 < lines.size()) entry.relative = lines[n + 1];
    const std::vector<std::string> parts = Split(entry.relative);
    const bool parts_ok = std::all_of(parts.begin(), parts.end(), IsSafePart);
    if (!(folder || file) || !IsRoot(entry.root) || !parts_ok ||
        !(folder ? IsDeliveryFolder(parts) : IsDeliveryFile(parts))) {
      *error = "damaged menu delivery manifest at line " + std::to_string(n + 1);
      return false;
    }
    (folder ? manifest->folders : manifest->files).push_back(entry);
  }
  return true;
}

std::string ManifestPath(const std::string& config_name) {
  const std::string folder = platform::Settings::ServiceFolder("xdg-menu");
  if (folder.empty()) return "";
  return folder + "/" + Slug(config_name) + "-user-" + std::to_string(::getuid()) + ".manifest";
}

// Reads the manifest; a missing one is an empty manifest when `missing_ok`.
bool LoadManifest(const std::string& path, bool missing_ok, Manifest* manifest, std::string* error) {
  platform::FileSystem* files = platform::FileSystem::Default();
  if (!files->Exists(path)) {
    if (!missing_ok) *error = "nothing delivered: no manifest at " + path;
    return missing_ok;
  }
  std::string text;
  if (!files->ReadFile(path, &text, kMaxManifestSize)) {
    *error = "cannot read " + path;
    return false;
  }
  if (!ParseManifest(text, manifest, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A value of a Desktop Entry key: the escapes the format defines, control characters dropped.
std::string EntryValue(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  }
  return out;
}

// The walk of a configuration into the files of its menu.
class MenuPlan {
 public:
  MenuPlan(const XdgFolders& folders, const std::string& slug, const std::string& staging)
      : folders_(folders), slug_(slug), staging_(staging) {}

  // Plans the whole configuration into `files`; `skipped` collects what was passed over.
  void Build(CConfigurationObj* config) {
    std::string xml =
        "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
        "<Menu>\n  <Name>Applications</Name>\n";
    // The top level is the desktop's own menu: its order stays the desktop's, so no layout here.
    std::string includes, menus, layout;
    Nodes(config->GetNodes(), 1, &includes, &menus, &layout);
    xml += includes + menus + "</Menu>\n";
    Add(folders_.config_home, std::string(kMenus) + "/" + kMerged + "/" + slug_ + ".menu", xml);
  }

  std::vector<FileEntry> files;
  std::vector<std::pair<std::string, std::string>> skipped;  // what was passed over, and why

 private:
  static std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

  // The name of a node's file: its file-safe name and its Id, or its place in the walk.
  std::string NodeFileName(CBrowsableObj* node) {
    ++walked_;
    return FileSafe(node->GetName().str()) + "-" +
           (node->IsValid() ? std::to_string(node->GetId()) : "n" + std::to_string(walked_));
  }

  void Add(const std::string& root, const std::string& relative, const std::string& content) {
    FileEntry entry;
    entry.root = root;
    entry.relative = relative;
    entry.content = content;
    entry.crc = util::Crc32(content);
    files.push_back(entry);
  }

  // The children in the order their ordinals give, which is the order an administrator arranged
  // them in (a restored list holds them in the order their rows were written); equal ordinals keep
  // their list order.
  static std::vector<CNodeObj*> InOrdinalOrder(CObList* nodes) {
    std::vector<CNodeObj*> ordered;
    for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
      ordered.push_back(static_cast<CNodeObj*>(nodes->GetNext(position)));
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CNodeObj* a, const CNodeObj* b) { return a->GetOrdinal() < b->GetOrdinal(); });
    return ordered;
  }

  void Nodes(CObList* nodes, int depth, std::string* includes, std::string* menus, std::string* layout) {
    const std::string indent = Indent(depth);
    for (CNodeObj* node : InOrdinalOrder(nodes)) {
      if (node->IsKindOf(RUNTIME_CLASS(CItemObj))) {
        const std::string id = Item(static_cast<CItemObj*>(node));
        if (id.empty()) continue;
        *includes += indent + "  <Filename>" + XmlEscaped(id) + "</Filename>\n";
        *layout += indent + "  <Filename>" + XmlEscaped(id) + "</Filename>\n";
      } else if (node->IsKindOf(RUNTIME_CLASS(CGroupObj))) {
        if (!node->IsVisible() || IsUndeliveredName(node->GetName())) {
          skipped.emplace_back("group " + node->GetName().str(), "hidden, or the user's own");
          continue;
        }
        const std::string name = slug_ + "-" + NodeFileName(node);
        *menus += Group(node, name, depth);
        *layout += indent + "  <Menuname>" + XmlEscaped(name) + "</Menuname>\n";
      }
    }
    if (!includes->empty()) *includes = indent + "<Include>\n" + *includes + indent + "</Include>\n";
  }

  std::string Group(CNodeObj* group, const std::string& name, int depth) {
    std::string directory = "[Desktop Entry]\nType=Directory\nName=" + EntryValue(group->GetName().str()) + "\n";
    if (!group->m_Description.IsEmpty()) directory += "Comment=" + EntryValue(group->m_Description.str()) + "\n";
    Add(folders_.data_home, std::string(kDirectories) + "/" + name + ".directory", directory);
    const std::string indent = Indent(depth);
    std::string includes, menus, layout;
    Nodes(group->GetNodes(), depth + 1, &includes, &menus, &layout);
    return indent + "<Menu>\n" + indent + "  <Name>" + XmlEscaped(name) + "</Name>\n" + indent + "  <Directory>" +
           XmlEscaped(name) + ".directory</Directory>\n" + includes + menus + indent + "  <Layout>\n" + layout +
           indent + "    <Merge type=\"all\"/>\n" + indent + "  </Layout>\n" + indent + "</Menu>\n";
  }

  // Writes the item's smart-link file into the staging folder and plans it as a desktop entry;
  // its desktop file id, or "" when the item is not delivered.
  std::string Item(CItemObj* item) {
    const std::string file = NodeFileName(item) + ".desktop";
    platform::FileSystem* fs = platform::FileSystem::Default();
    const std::string staged = staging_ + "/" + item->GetName().str() + ".qpl";
    std::string content;
    if (!item->PopulateStartMenu(staging_.c_str(), 1, 0) || !fs->ReadFile(staged, &content, kMaxEntrySize)) {
      skipped.emplace_back("item " + item->GetName().str(), "no smart link (no targets, or a name that is no file name)");
      return "";
    }
    fs->RemoveFile(staged);
    Add(folders_.data_home, std::string(kApplications) + "/" + slug_ + "/" + file, content);
    return slug_ + "-" + file;  // the desktop file id: the path below applications/ with "-" for "/"
  }

  const XdgFolders& folders_;
  std::string slug_;
  std::string staging_;
  int walked_ = 0;
};

// Opens the folder that holds `entry` without following links; with `create`, makes the missing
// folders and adds them to *made.
int OpenFolderOf(const FileEntry& entry, platform::NoFollowFolder* folder, bool create, std::vector<FileEntry>* made) {
  std::vector<std::string> parts = Split(entry.relative);
  parts.pop_back();
  // The base folder itself (the user's data or config home) is made as the base directory rules
  // make it, and belongs to the user from then on.
  if (create) platform::FileSystem::Default()->MakeDirectories(entry.root);
  std::vector<std::string> created;
  const int error = folder->Open(entry.root, parts, create, &created);
  for (const std::string& path : created) {
    FileEntry made_folder;
    made_folder.root = entry.root;
    made_folder.relative = path.substr(entry.root.size() + 1);
    made->push_back(made_folder);
  }
  return error;
}

std::string BaseName(const std::string& relative) { return relative.substr(relative.rfind('/') + 1); }

bool Contains(const std::vector<FileEntry>& entries, const FileEntry& wanted) {
  return std::any_of(entries.begin(), entries.end(), [&](const FileEntry& e) { return e.SamePlace(wanted); });
}

void Tell(const XdgObserver& observer, XdgChange::Action action, XdgChange::Phase phase, const std::string& path,
          const std::string& note = "") {
  if (observer) observer(XdgChange{action, phase, path, note});
}

// Removes a delivered file unless it changed since it was written. False on an error.
bool RemoveDelivered(const FileEntry& entry, bool dry_run, const XdgObserver& observer) {
  platform::NoFollowFolder folder;
  std::vector<FileEntry> unused;
  std::string content;
  const std::string name = BaseName(entry.relative);
  if (OpenFolderOf(entry, &folder, false, &unused) != 0 || folder.KindOf(name) == platform::NoFollowFolder::kMissing) {
    return true;  // already gone
  }
  const int read = folder.ReadFile(name, &content, kMaxEntrySize);
  if (read != 0 || util::Crc32(content) != entry.crc) {
    Tell(observer, XdgChange::kKeep, dry_run ? XdgChange::kPlanned : XdgChange::kDone, entry.Path(),
         read ? std::strerror(read) : "changed since it was delivered");
    return true;
  }
  if (dry_run) {
    Tell(observer, XdgChange::kRemove, XdgChange::kPlanned, entry.Path());
    return true;
  }
  const int error = folder.RemoveFile(name);
  Tell(observer, XdgChange::kRemove, error ? XdgChange::kFailed : XdgChange::kDone, entry.Path(),
       error ? std::strerror(error) : "");
  return error == 0;
}

// Removes the folders a delivery made, deepest first, each when it is empty.
void RemoveMadeFolders(std::vector<FileEntry> folders, bool dry_run, const XdgObserver& observer) {
  std::sort(folders.begin(), folders.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.relative.size() > b.relative.size(); });
  for (const FileEntry& made : folders) {
    if (dry_run) {
      Tell(observer, XdgChange::kRemoveFolder, XdgChange::kPlanned, made.Path(), "when empty");
      continue;
    }
    platform::NoFollowFolder parent;
    std::vector<FileEntry> unused;
    if (OpenFolderOf(made, &parent, false, &unused) != 0) continue;
    const int error = parent.RemoveFolder(BaseName(made.relative));
    if (error == 0) Tell(observer, XdgChange::kRemoveFolder, XdgChange::kDone, made.Path());
  }
}

std::string StagingName() { return "staging-" + std::to_string(::getpid()); }

// Removes the staging folder and what is in it.
void RemoveStagingFolder() {
  const std::string service = platform::Settings::ServiceFolder("xdg-menu");
  platform::NoFollowFolder staging, parent;
  std::vector<std::string> names;
  if (staging.Open(service, {StagingName()}, false) == 0 &&
      platform::FileSystem::Default()->ListDirectory(service + "/" + StagingName(), &names)) {
    for (const std::string& name : names) staging.RemoveFile(name);
  }
  if (parent.Open(service, {}, false) == 0) parent.RemoveFolder(StagingName());
}

// A private folder for the smart-link files of one delivery, emptied of what a dead process with
// the same id left.
std::string StagingFolder() {
  const std::string service = platform::Settings::ServiceFolder("xdg-menu");
  if (service.empty()) return "";
  RemoveStagingFolder();
  platform::NoFollowFolder staging;
  return staging.Open(service, {StagingName()}, true) == 0 ? service + "/" + StagingName() : "";
}

}  // namespace

bool XdgFolders::FromEnvironment(XdgFolders* folders, std::string* error) {
  const char* home = std::getenv("HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An empty variable counts as unset, as the base directory rules say.
  folders->data_home = data && *data ? data : home && *home ? std::string(home) + "/.local/share" : "";
  folders->config_home = config && *config ? config : home && *home ? std::string(home) + "/.config" : "";
  for (const std::string* folder : {&folders->data_home, &folders->config_home}) {
    if (!IsRoot(*folder)) {
      *error = "the menu folders are unknown: set HOME, or XDG_DATA_HOME and XDG_CONFIG_HOME to absolute paths";
      return false;
    }
  }
  return true;
}

std::string DescribeXdgChange(const XdgChange& change) {
  static const char* const kVerbs[] = {"write", "remove", "remove folder", "keep", "pass over"};
  std::string line = std::string(change.phase == XdgChange::kPlanned ? "would " : "") + kVerbs[change.action] + " " +
                     change.path;
  if (change.phase == XdgChange::kFailed) line += ": FAILED";
  if (!change.note.empty()) line += (change.phase == XdgChange::kFailed ? " " : ": ") + change.note;
  return line;
}

bool DeliverXdgMenu(CConfigurationObj* config, const XdgFolders& folders, bool dry_run, const XdgObserver& observer,
                    std::string* error) {
  const std::string name = config->GetName().str();
  const std::string manifest_path = ManifestPath(name);
  Manifest old;
  if (manifest_path.empty()) {
    *error = "no folder for the delivery manifest";
    return false;
  }
  if (!LoadManifest(manifest_path, true, &old, error)) return false;
  const std::string staging = StagingFolder();
  if (staging.empty()) {
    *error = "cannot make a staging folder in " + platform::Settings::ServiceFolder("xdg-menu");
    return false;
  }
  MenuPlan plan(folders, Slug(name), staging);
  plan.Build(config);
  RemoveStagingFolder();
  for (const auto& [what, why] : plan.skipped) {
    Tell(observer, XdgChange::kPassOver, dry_run ? XdgChange::kPlanned : XdgChange::kDone, what, why);
  }

  if (dry_run) {
    for (const FileEntry& file : plan.files) Tell(observer, XdgChange::kWrite, XdgChange::kPlanned, file.Path());
    for (const FileEntry& file : old.files) {
      if (!Contains(plan.files, file)) RemoveDelivered(file, true, observer);
    }
    return true;
  }

  // What may be on disk from now on: the old set and the new one, so that a crash in the middle
  // leaves nothing that the next delivery or an undelivery does not know.
  Manifest intent = old;
  for (const FileEntry& file : plan.files) {
    if (!Contains(intent.files, file)) intent.files.push_back(file);
  }
  platform::FileSystem* fs = platform::FileSystem::Default();
  if (!fs->WriteFileAtomically(manifest_path, FormatManifest(intent))) {
    *error = "cannot write " + manifest_path;
    return false;
  }

  Manifest done;
  done.folders = old.folders;
  int failed = 0;
  for (const FileEntry& file : plan.files) {
    platform::NoFollowFolder folder;
    const std::string base = BaseName(file.relative);
    int result = OpenFolderOf(file, &folder, true, &done.folders);
    if (result == 0 && folder.KindOf(base) != platform::NoFollowFolder::kMissing && !Contains(old.files, file)) {
      result = EEXIST;  // the user's own file: left alone
    }
    if (result == 0) result = folder.WriteFile(base, file.content);
    if (result == 0) done.files.push_back(file);
    else ++failed;
    Tell(observer, XdgChange::kWrite, result ? XdgChange::kFailed : XdgChange::kDone, file.Path(),
         result == EEXIST ? "something this delivery did not write is there" : result ? std::strerror(result) : "");
  }
  for (const FileEntry& file : old.files) {
    if (Contains(plan.files, file)) continue;
    if (!RemoveDelivered(file, false, observer)) {
      done.files.push_back(file);
      ++failed;
    }
  }
  if (!fs->WriteFileAtomically(manifest_path, FormatManifest(done))) {
    *error = "cannot write " + manifest_path;
    return false;
  }
  if (failed) *error = std::to_string(failed) + " files not written or removed";
  return failed == 0;
}

bool UndeliverXdgMenu(const std::string& config_name, bool dry_run, const XdgObserver& observer, std::string* error) {
  const std::string manifest_path = ManifestPath(config_name);
  Manifest manifest;
  if (manifest_path.empty() || !LoadManifest(manifest_path, false, &manifest, error)) {
    if (manifest_path.empty()) *error = "no folder for the delivery manifest";
    return false;
  }
  int failed = 0;
  for (const FileEntry& file : manifest.files) {
    if (!RemoveDelivered(file, dry_run, observer)) ++failed;
  }
  if (failed) {
    *error = std::to_string(failed) + " files not removed; the manifest stays for another try";
    return false;
  }
  RemoveMadeFolders(manifest.folders, dry_run, observer);
  if (!dry_run && platform::FileSystem::Default()->RemoveFile(manifest_path) != 0) {
    *error = "cannot remove " + manifest_path;
    return false;
  }
  return true;
}

}  // namespace delivery
