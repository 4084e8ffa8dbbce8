// tavctl path PATH: the parts, class and forms of a path.
#include <cstdio>
#include <string>

#include "command.h"
#include "path_report.h"
#include "platform/path_map.h"
#include "tavobj/path.h"

namespace tavctl {

// Splits the path into its parts and prints its class and conversions. UNC is tested before drive
// map, and anything that is neither is labelled relative.
void PrintPathReport(const char* text) {
  CPathSpec path(text);
  CString drive, dir, name, ext;
  path.SplitPathSpec(drive, dir, name, ext);
  std::printf("path        %s\n", path.c_str());
  std::printf("  drive     %s\n  directory %s\n  name      %s\n  extension %s\n", drive.c_str(), dir.c_str(),
              name.c_str(), ext.c_str());
  std::printf("  location  %s\n", path.GetLocation().c_str());
  std::printf("  form      %s%s%s\n", path.IsUNC() ? "UNC" : path.IsDriveMap() ? "drive map" : "relative",
              path.IsRemote() ? ", remote" : "", path.LooksLikeExecutable() ? ", executable" : "");
  // Each conversion works on its own copy, so `path` stays unchanged for the lines that follow.
  CPathSpec unc(path), drive_map(path);
  // When MakeUNC or MakeDriveMap returns false, a placeholder prints instead of the copy.
  std::printf("  as UNC    %s\n", unc.MakeUNC(1) ? unc.c_str() : "(no UNC form)");
  std::printf("  as drive  %s\n", drive_map.MakeDriveMap() ? drive_map.c_str() : "(no drive form)");
  std::string host;
  // The host mapping is made from the text as typed. The "(exists)" suffix comes from the path's
  // own check, whether or not a host file was mapped.
  std::printf("  host file %s%s\n", platform::ToHostPath(text, &host) ? host.c_str() : "(not mapped)",
              path.Exists() ? " (exists)" : "");
}

namespace {

int RunPath(const std::vector<const char*>& args) {
  // Exactly one path is taken; quote a path that holds spaces.
  if (args.size() != 1) return UsageError("path", "path takes one path");
  PrintPathReport(args[0]);
  return 0;
}

}  // namespace

}  // namespace tavctl

TAVCTL_COMMAND("path", "the parts, class and forms of a path", "PATH",
               "tavctl path 'X:\\Tools\\Edit.exe'\ntavctl path /usr/bin/env", tavctl::RunPath);
