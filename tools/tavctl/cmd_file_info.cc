// tavctl inspect PATH: what the file is: platform, machine, version strings and icon sizes of a
// program or icon file, or the fields of a shortcut or program information file.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "components/shell_link.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "tavobj/path.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/shell_link.h"
#include "util/byte_source.h"
#include "util/icon_resource.h"
#include "util/ne_image.h"

namespace tavctl {
namespace {

// The version strings are asked for in this order, and only those with a non-empty value are
// printed.
const char* const kVersionNames[] = {"ProductName",    "FileDescription", "FileVersion",  "ProductVersion",
                                     "InternalName",   "OriginalFilename", "CompanyName", "LegalCopyright"};

// Each entry becomes width x height, with the bit count added when it is not zero. For example,
// 32, 32, 8 gives "32x32x8", and 16, 16, 0 gives "16x16".
std::string Sizes(const std::vector<util::IconEntry>& entries) {
  std::string text;
  for (const util::IconEntry& entry : entries) {
    if (!text.empty()) text += " ";
    text += std::to_string(entry.width) + "x" + std::to_string(entry.height);
    if (entry.bit_count) text += "x" + std::to_string(entry.bit_count);
  }
  return text;
}

// The images of every group icon of an executable, or of an icon file.
void PrintIconDirectories(const std::string& host_path) {
  util::FileBytes file;
  if (!file.Open(host_path)) return;
  std::vector<util::IconEntry> entries;
  if (util::ParseIconFile(file, &entries)) {
    std::printf("  icon file   %s\n", Sizes(entries).c_str());
    return;
  }
  util::ExeResources resources;
  if (!resources.Open(file)) return;
  // index counts group icons in the order Names returns them, and FindAt is given the same index,
  // so each label is matched to its data by position.
  int index = 0;
  for (const util::ResourceName& name : resources.Names(util::kResourceGroupIcon)) {
    std::vector<std::uint8_t> group;
    std::string label = name.is_id ? std::to_string(name.id) : platform::WideToAnsi(name.text);
    if (resources.FindAt(util::kResourceGroupIcon, index, &group) &&
        util::ParseGroupIcon(util::ByteSpan(group), &entries)) {
      std::printf("  icon %-6d %-10s %s\n", index, label.c_str(), Sizes(entries).c_str());
    } else {
      std::printf("  icon %-6d %-10s (damaged)\n", index, label.c_str());
    }
    ++index;
  }
}

// Index 0 is requested with 0 for the large icon and 1 for the small one. A missing icon is shown
// as 0x0, and "(none)" appears only when both are missing.
void PrintIcon(const CPathSpec& path) {
  HICON large = path.GetIcon(0, 0);
  HICON small = path.GetIcon(0, 1);
  if (large == nullptr && small == nullptr) {
    std::printf("  icon        (none)\n");
  } else {
    std::printf("  icon        large %dx%d, small %dx%d\n", large ? large->width : 0, large ? large->height : 0,
                small ? small->width : 0, small ? small->height : 0);
  }
  DestroyIcon(large);
  DestroyIcon(small);
}

// Each COM step runs only if the one before it succeeded, so a failed create, query or load skips
// straight to the error message. Whatever was obtained is released in reverse order, followed by
// CoUninitialize.
int PrintShortcut(const CPathSpec& path) {
  components::RegisterShellLinkClass();
  CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  int status = 1;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&link));
  if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  // IPersistFile::Load takes a wide path, so the path is converted from the ANSI code page.
  if (SUCCEEDED(result)) result = file->Load(platform::AnsiToWide(path.c_str()).c_str(), STGM_READ);
  if (FAILED(result)) {
    std::fprintf(stderr, "tavctl: %s cannot be read as a shortcut (0x%08X)\n", path.c_str(),
                 static_cast<unsigned>(result));
  } else {
    char text[MAX_PATH];
    int index = 0, show = 0;
    WORD hot_key = 0;
    // The target is read twice: once with SLGP_UNCPRIORITY for the network form, and once with
    // flag 0 for the local form. The same buffer is reused for every field.
    link->GetPath(text, MAX_PATH, nullptr, SLGP_UNCPRIORITY);
    std::printf("  target      %s\n", text);
    link->GetPath(text, MAX_PATH, nullptr, 0);
    std::printf("  local       %s\n", text);
    link->GetDescription(text, MAX_PATH);
    std::printf("  description %s\n", text);
    link->GetArguments(text, MAX_PATH);
    std::printf("  arguments   %s\n", text);
    link->GetWorkingDirectory(text, MAX_PATH);
    std::printf("  folder      %s\n", text);
    link->GetIconLocation(text, MAX_PATH, &index);
    std::printf("  icon        %s,%d\n", text, index);
    link->GetHotkey(&hot_key);
    link->GetShowCmd(&show);
    std::printf("  hot key     0x%04X\n  show        %d\n", hot_key, show);
    status = 0;
  }
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  return status;
}

int RunInspect(const std::vector<const char*>& args) {
  if (args.size() != 1) return UsageError("inspect", "inspect takes one path");
  CPathSpec path(args[0]);
  std::string host_path;
  // The file must exist on the host before any parsing is attempted; otherwise the command fails
  // with "no such file".
  if (!platform::ToHostPath(args[0], &host_path) || !platform::FileSystem::Default()->Exists(host_path)) {
    return Failure("inspect", std::string(args[0]) + ": no such file");
  }
  std::printf("file          %s\n", path.c_str());
  std::printf("  platform    0x%04X %s\n", path.GetFileType(), path.GetPlatformString().c_str());
  std::printf("  machine     0x%03X %s\n", path.GetMachineType(), path.GetMachineString().c_str());
  // Shortcuts and program information files return here, so version strings and icons are never
  // looked for in them.
  if (path.IsLinkFile() || path.IsPifFile()) return PrintShortcut(path);
  // The buffer from AllocVersionInfo is passed to every GetVersionInfo call and freed with
  // delete[] once all names have been read.
  if (unsigned char* info = path.AllocVersionInfo()) {
    for (const char* name : kVersionNames) {
      CString value = path.GetVersionInfo(name, info);
      if (!value.IsEmpty()) std::printf("  %-16s %s\n", name, value.c_str());
    }
    delete[] info;
  } else {
    std::printf("  version     (none)\n");
  }
  std::printf("  internal    %s\n", path.GetInternalName().c_str());
  std::printf("  description %s\n", path.GetFileDescription().c_str());
  PrintIconDirectories(host_path);
  PrintIcon(path);
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("inspect", "platform, machine, version and icons of a file, or a shortcut's fields", "PATH",
               "tavctl inspect 'X:\\Tools\\Edit.exe'\ntavctl inspect /usr/bin/env", tavctl::RunInspect);
