// tavctl export STORE CONFIG [OUT]: the text report of a stored configuration, to OUT or to
// standard output.
#include <cstdio>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "tavobj/platform/file.h"

namespace tavctl {
namespace {

int RunExport(const std::vector<const char*>& args) {
  if (args.size() < 2 || args.size() > 3) {
    std::fprintf(stderr, "usage: tavctl export STORE CONFIG [OUT]\n");
    return 2;
  }
  CTavDatabase database;
  if (!OpenConfigStore(args[0], StoreAccess::kRead, &database)) return 1;
  std::unique_ptr<CConfigurationObj> config = RestoreConfiguration(&database, args[1]);
  if (!config) return 1;
  CMemFile report;
  config->Export(report, 0);
  const std::vector<BYTE>& bytes = report.GetData();
  if (args.size() == 2) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0 ? 0 : 1;
  }
  CFile out;
  CFileException error;
  if (!out.Open(args[2], CFile::modeCreate | CFile::modeWrite, &error)) {
    std::fprintf(stderr, "tavctl: cannot write %s\n", args[2]);
    return 1;
  }
  try {
    out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    out.Close();
  } catch (const CFileException&) {
    std::fprintf(stderr, "tavctl: cannot write %s\n", args[2]);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("export", "STORE CONFIG [OUT]  the text report of configuration CONFIG (an Id or a name)",
               tavctl::RunExport);
