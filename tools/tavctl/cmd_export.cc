// tavctl export CONFIG [OUT]: the text report of a stored configuration, to OUT or to standard
// output. On a terminal, the items written so far are counted on standard error.
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "model/export_lines.h"
#include "names.h"
#include "options.h"
#include "progress.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/file.h"
#include "tree_walk.h"

namespace tavctl {
namespace {

// A report in memory that counts the items written into it: each line that ends an item's block.
class CountingReport : public CMemFile {
 public:
  // The end-of-item marker is the text of string resource model::kEndItem.
  explicit CountingReport(Progress* progress)
      : progress_(progress), end_item_(CStringExt(model::kEndItem, nullptr).str()) {}

  // Each Write call is taken as one line of the report. Leading spaces are stripped before the
  // comparison, so an indented end-of-item line still advances the counter.
  void Write(const void* buffer, UINT count) override {
    CMemFile::Write(buffer, count);
    std::string_view line(static_cast<const char*>(buffer), count);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.starts_with(end_item_)) progress_->Step();
  }

 private:
  Progress* progress_;
  std::string end_item_;
};

// modeCreate truncates an existing file. Failure to open returns false, and so does an exception
// thrown while writing or closing.
bool WriteFile(const char* path, const std::vector<BYTE>& bytes) {
  CFile out;
  CFileException error;
  if (!out.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) return false;
  try {
    out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    out.Close();
  } catch (const CFileException&) {
    return false;
  }
  return true;
}

int RunExport(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("export", args.Error());
  const std::vector<const char*>& words = args.Words();
  if (words.empty() || words.size() > 2)
    return UsageError("export", "export takes a configuration and at most one file");
  CTavDatabase database;
  Resolved resolved;
  if (!OpenAndResolve("export", args.Store(), words[0], kConfigurationKind, &database, &resolved)) {
    return kExitFailure;
  }
  CConfigurationObj* config = resolved.config.get();
  size_t items = 0;
  // Items are counted over the whole tree before exporting, which gives the progress counter its
  // total.
  WalkNodes(config, [&](CNodeObj* node, int) { items += node->IsKindOf(RUNTIME_CLASS(CItemObj)) ? 1 : 0; });
  std::vector<BYTE> bytes;
  {
    Progress progress("exporting " + config->GetName().str(), items, "items");
    CountingReport report(&progress);
    config->Export(report, 0);
    bytes = report.GetData();
  }
  if (words.size() == 1) {
    // Standard output counts as written only if every byte was accepted and the flush succeeded.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
    return written ? 0 : Failure("export", "cannot write the report to standard output");
  }
  return WriteFile(words[1], bytes) ? 0 : Failure("export", std::string("cannot write ") + words[1]);
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("export", "the text report of a configuration (CR LF lines), to a file or to standard output",
               "[--store FILE] CONFIG [OUT]",
               "tavctl export Sales\n"
               "tavctl export --store /srv/tav/DESKTOPS.TAV 3 sales.txt",
               tavctl::RunExport);
