// tavctl demo: a tour of what the library can do so far.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "command.h"
#include "path_report.h"
#include "schema_report.h"
#include "components/smart_link.h"
#include "tavobj/application_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/target_obj.h"
#include "tavobj/tav_database.h"
#include "platform/settings.h"
#include "tavobj/path.h"
#include "tavobj/string_ext.h"

namespace {

// Points the platform layer at a fresh temporary root with drive D:, the share \\APPSRV\APPS and
// drive X: connected to it, and makes a program file on the share. Returns the root.
std::string MakeDemoRoot() {
  // mkdtemp replaces the XXXXXX in pattern in place, so on success pattern holds the name of the
  // directory it created.
  char pattern[] = "/tmp/tavctl-demo-XXXXXX";
  std::string root = ::mkdtemp(pattern) ? pattern : "/tmp";
  std::filesystem::create_directories(root + "/d/dir");
  std::filesystem::create_directories(root + "/apps/Tools");
  std::ofstream(root + "/apps/Tools/Edit.exe") << "program";
  // C: maps to /, D: maps to root/d, the share maps to root/apps, and X: is connected to the
  // share. So the store D:\DESKTOPS.TAV ends up as root/d/DESKTOPS.TAV (see store below), and
  // X:\Tools\Edit.exe is the file written above.
  std::ofstream(root + "/platform.ini") << "[Drives]\nC=/\nD=" << root << "/d\n"
                                        << "[Shares]\n\\\\APPSRV\\APPS=" << root << "/apps\n"
                                        << "[Connections]\nX=\\\\APPSRV\\APPS\n";
  // The root is set before any path or store is used, because everything below resolves drives and
  // shares through these settings.
  platform::Settings::SetRoot(root);
  return root;
}

int RunDemo(const std::vector<const char*>& args) {
  if (!args.empty()) return tavctl::UsageError("demo", "demo takes no arguments");
  std::string root = MakeDemoRoot();
  std::printf("== Platform root %s: D: is a local drive, X: is \\\\APPSRV\\APPS\n\n", root.c_str());
  std::printf("== Default store\n");
  // The same number, 9000, is shown both as a string resource and as a path spec built from it.
  std::printf("string 9000      %s\n", CStringExt(9000, nullptr).c_str());
  std::printf("beside program   %s\n\n", CPathSpec(9000u).c_str());

  std::printf("== Paths\n");
  // The samples are a local drive, a connected drive, the share itself by UNC name, a relative
  // path and a host path.
  for (const char* sample : {"D:\\dir\\file.txt", "X:\\tools\\EDIT.EXE", "\\\\APPSRV\\APPS\\Tools\\Edit.exe",
                             "dir\\x.y.z", "/usr/bin/env"}) {
    tavctl::PrintPathReport(sample);
  }

  std::printf("\n== Name hashes (stored keys, case-insensitive)\n");
  // The names come in pairs that differ only in case, so the output shows whether their stored
  // keys agree.
  for (const char* name : {"abc", "ABC", "Accessories", "NOTEPAD.EXE", "notepad.exe"}) {
    std::printf("%-12s %lu\n", name, static_cast<unsigned long>(CStringExt(name).Hash()));
  }

  std::printf("\n== Tokens\n");
  CStringTokens tokens;
  // The input has a leading, a doubled and a trailing separator, so the token count and the merged
  // text show how empty tokens are handled.
  tokens.Parse(",a,,b,", ',');
  std::printf("\",a,,b,\" split at ',' gives %d tokens, merged with '-': %s\n", tokens.GetCount(),
              tokens.Merge('-').c_str());

  std::printf("\n== A new store\n");
  std::string store = root + "/d/DESKTOPS.TAV";
  {
    CTavDatabase database;
    // Opening a store that does not exist yet builds it; the failure branch removes the temporary
    // root before exiting.
    if (!database.Open("D:\\DESKTOPS.TAV", 0, 0)) {
      std::printf("cannot build the store: %s (status %u)\n", ZDBStatusText(database.GetLastError()),
                  database.GetLastError());
      std::filesystem::remove_all(root);
      return 1;
    }
    std::printf("D:\\DESKTOPS.TAV built at %s\n\n", store.c_str());
  }
  tavctl::PrintSchemaReport(store.c_str());

  std::printf("\n== A recipient written and read back\n");
  {
    CTavDatabase database;
    database.Open("D:\\DESKTOPS.TAV", 0, 0);
    CNetworkObj written("Pat Doe", nullptr);
    written.m_Type = CNetworkObj::kWorkstation;
    written.m_Server = "FS1";
    written.m_Site = "North";
    written.m_Address[0] = 0x0A;
    written.m_Address[5] = 0x2F;
    // Append gives the record its Id, and Restore reads it back by that Id into a separate object,
    // so the export shows what was actually stored.
    written.Append(&database);
    CNetworkObj read;
    read.Restore(&database, written.GetId());
    CMemFile report;
    read.Export(report, 0);
    // The exported report is a byte buffer with no terminator, so it is printed with an explicit
    // length through %.*s.
    std::printf("written with Id %u; read back:\n%.*s", written.GetId(), static_cast<int>(report.GetData().size()),
                reinterpret_cast<const char*>(report.GetData().data()));
  }

  std::printf("\n== An application of the pool and an item made from it\n");
  {
    CTavDatabase database;
    database.Open("D:\\DESKTOPS.TAV", 0, 0);
    CApplicationObj application;
    application.SetName("Editor");
    application.AddTarget(new CTargetObj("X:\\Tools\\Edit.exe", nullptr));
    application.Append(&database);
    DWORD target_id = 0;
    // The target was stored through drive X:, and here it is asked for by its UNC name in
    // different case. A zero result prints "found" with the TargetId it matched; nonzero prints
    // "new".
    const int unique = CTargetObj::IsUnique(&database, "\\\\appsrv\\apps\\tools\\EDIT.EXE", &target_id);
    std::printf("the target is stored as %s; asked for through the share it is %s (TargetId %u)\n",
                static_cast<CTargetObj*>(application.GetTargets()->GetHead())->GetName().c_str(),
                unique ? "new" : "found", target_id);
    CItemObj item(application, 1);
    item.m_Arguments = "/new";
    item.Append(&database);
    CItemObj read;
    read.Restore(&database, item.GetId());
    CMemFile report;
    read.Export(report, 0);
    std::printf("item written with Id %u; read back:\n%.*s", item.GetId(), static_cast<int>(report.GetData().size()),
                reinterpret_cast<const char*>(report.GetData().data()));

    // The smart-link class is registered before an item is built from the .qsl file written next
    // to the store on D:.
    components::RegisterSmartLinkClass();
    std::ofstream(root + "/d/Editor.qsl")
        << "[Desktop Entry]\nType=Application\nName=Editor\nExec=/usr/bin/env\nX-Tav-Format=1\nX-Tav-Flags=5\n"
           "X-Tav-TargetCount=1\nX-Tav-Target-0=/usr/bin/env\nX-Tav-Target-0-Ordinal=0\n";
    CItemObj linked(CPathSpec("D:\\Editor.qsl"));
    std::printf("an item from the smart link D:\\Editor.qsl: %s, metered %s, load levelling %s, target %s\n",
                linked.GetName().c_str(), linked.m_Meter ? "yes" : "no", linked.m_LoadLeveling ? "yes" : "no",
                static_cast<CTargetObj*>(linked.GetTargets()->GetHead())->GetName().c_str());
  }

  // The whole temporary root is removed, including the store, the program file and the smart link.
  std::filesystem::remove_all(root);
  return 0;
}

}  // namespace

TAVCTL_COMMAND("demo", "a look inside the library: paths, name hashes, tokens, a new store, a recipient, an item", "",
               "tavctl demo", RunDemo);
