// tavctl demo: a tour of what the library can do so far.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "command.h"
#include "path_report.h"
#include "schema_report.h"
#include "tavobj/network_obj.h"
#include "tavobj/tav_database.h"
#include "platform/settings.h"
#include "tavobj/path.h"
#include "tavobj/string_ext.h"

namespace {

// Points the platform layer at a fresh temporary root with drive D:, the share \\APPSRV\APPS and
// drive X: connected to it, and makes a program file on the share. Returns the root.
std::string MakeDemoRoot() {
  char pattern[] = "/tmp/tavctl-demo-XXXXXX";
  std::string root = ::mkdtemp(pattern) ? pattern : "/tmp";
  std::filesystem::create_directories(root + "/d/dir");
  std::filesystem::create_directories(root + "/apps/Tools");
  std::ofstream(root + "/apps/Tools/Edit.exe") << "program";
  std::ofstream(root + "/platform.ini") << "[Drives]\nC=/\nD=" << root << "/d\n"
                                        << "[Shares]\n\\\\APPSRV\\APPS=" << root << "/apps\n"
                                        << "[Connections]\nX=\\\\APPSRV\\APPS\n";
  platform::Settings::SetRoot(root);
  return root;
}

int RunDemo(const std::vector<const char*>&) {
  std::string root = MakeDemoRoot();
  std::printf("== Platform root %s: D: is a local drive, X: is \\\\APPSRV\\APPS\n\n", root.c_str());
  std::printf("== Default store\n");
  std::printf("string 9000      %s\n", CStringExt(9000, nullptr).c_str());
  std::printf("beside program   %s\n\n", CPathSpec(9000u).c_str());

  std::printf("== Paths\n");
  for (const char* sample : {"D:\\dir\\file.txt", "X:\\tools\\EDIT.EXE", "\\\\APPSRV\\APPS\\Tools\\Edit.exe",
                             "dir\\x.y.z", "/usr/bin/env"}) {
    tavctl::PrintPathReport(sample);
  }

  std::printf("\n== Name hashes (stored keys, case-insensitive)\n");
  for (const char* name : {"abc", "ABC", "Accessories", "NOTEPAD.EXE", "notepad.exe"}) {
    std::printf("%-12s %lu\n", name, static_cast<unsigned long>(CStringExt(name).Hash()));
  }

  std::printf("\n== Tokens\n");
  CStringTokens tokens;
  tokens.Parse(",a,,b,", ',');
  std::printf("\",a,,b,\" split at ',' gives %d tokens, merged with '-': %s\n", tokens.GetCount(),
              tokens.Merge('-').c_str());

  std::printf("\n== A new store\n");
  std::string store = root + "/d/DESKTOPS.TAV";
  {
    CTavDatabase database;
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
    written.Append(&database);
    CNetworkObj read;
    read.Restore(&database, written.GetId());
    CMemFile report;
    read.Export(report, 0);
    std::printf("written with Id %u; read back:\n%.*s", written.GetId(), static_cast<int>(report.GetData().size()),
                reinterpret_cast<const char*>(report.GetData().data()));
  }

  std::filesystem::remove_all(root);
  return 0;
}

}  // namespace

TAVCTL_COMMAND("demo", "              show what the library can do", RunDemo);
