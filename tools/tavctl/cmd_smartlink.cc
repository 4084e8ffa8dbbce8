// tavctl smartlink show FILE: the fields of a smart-link file, read through the smart-link
// component; for a file that is not one, why.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "components/smart_link.h"
#include "components/smart_link_file.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "tavobj/platform/smart_link.h"

namespace tavctl {
namespace {

// Size in chars of the one buffer that every text getter fills in turn.
constexpr int kCapacity = 260;

// Where the reader stopped in a file that is not a readable link: the line and the reason.
std::string FaultIn(const char* file) {
  std::string host_path, content;
  components::SmartLinkData link;
  components::SmartLinkFault fault;
  // Reads and parses the file again only to explain a failed load. The result is empty when the
  // path cannot be mapped, when the file cannot be read within kMaxSmartLinkFileSize, or when the
  // parser accepts it, since then there is no fault to show.
  if (!platform::ToHostPath(file, &host_path) ||
      !platform::FileSystem::Default()->ReadFile(host_path, &content, components::kMaxSmartLinkFileSize) ||
      components::ParseSmartLinkFile(content, &link, &fault)) {
    return std::string();
  }
  return fault.line ? "line " + std::to_string(fault.line) + ": " + fault.reason : fault.reason;
}

// Names the set bits this table knows, joined by ", ": metered and stored together give "metered,
// stored". Other bits show only in the hex number that PrintLink prints beside the words.
std::string FlagWords(DWORD flags) {
  const std::pair<DWORD, const char*> words[] = {{kSmartLinkMetered, "metered"},
                                                 {kSmartLinkPromptForArgs, "prompts for arguments"},
                                                 {kSmartLinkLoadLeveling, "load levelling"},
                                                 {kSmartLinkStored, "stored"}};
  std::string text;
  for (const auto& [bit, word] : words) {
    if (flags & bit) text += std::string(text.empty() ? "" : ", ") + word;
  }
  return text;
}

void PrintLink(ISmartLink* link, const char* file) {
  char text[kCapacity];
  std::printf("smart link    %s\n", file);
  // Pointers to the text getters let one loop fill the shared buffer and print each field under
  // its label.
  const std::pair<const char*, HRESULT (ISmartLink::*)(char*, int)> texts[] = {
      {"name", &ISmartLink::GetName},         {"description", &ISmartLink::GetDescription},
      {"help", &ISmartLink::GetHelpText},     {"start in", &ISmartLink::GetWorkingDirectory},
      {"arguments", &ISmartLink::GetArguments},
  };
  for (const auto& [label, getter] : texts) {
    (link->*getter)(text, kCapacity);
    std::printf("  %-11s %s\n", label, text);
  }
  int icon_index = 0;
  DWORD flags = 0, hot_key = 0, show = 0, count = 0;
  link->GetIconLocation(text, kCapacity, &icon_index);
  std::printf("  icon        %s,%d\n", text, icon_index);
  link->GetShowCmd(&show);
  link->GetHotKey(&hot_key);
  link->GetFlags(&flags);
  std::printf("  show        %u\n  hot key     0x%04X\n", static_cast<unsigned>(show), static_cast<unsigned>(hot_key));
  std::printf("  flags       0x%08X %s\n", static_cast<unsigned>(flags), FlagWords(flags).c_str());
  link->GetTargetCount(&count);
  for (DWORD index = 0; index < count; ++index) {
    DWORD ordinal = 0;
    link->GetTarget(index, text, kCapacity);
    link->GetTargetOrdinal(index, &ordinal);
    // Each target is printed with its ordinal rather than its position in the list.
    std::printf("  target %-4u %s\n", static_cast<unsigned>(ordinal), text);
  }
}

int RunSmartLink(const std::vector<const char*>& args) {
  if (args.size() != 2 || std::strcmp(args[0], "show") != 0)
    return UsageError("smartlink", "smartlink show takes one file");
  const char* file = args[1];
  // The class is registered in-process first so that CoCreateInstance can find CLSID_SmartLink.
  components::RegisterSmartLinkClass();
  CoInitialize(nullptr);
  ISmartLink* link = nullptr;
  IPersistFile* persist = nullptr;
  HRESULT result =
      CoCreateInstance(CLSID_SmartLink, nullptr, CLSCTX_INPROC_SERVER, IID_ISmartLink, reinterpret_cast<void**>(&link));
  // Each step runs only when the one before succeeded, so result holds the first failure.
  if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  // Load takes a wide path, hence the conversion of the command-line name.
  if (SUCCEEDED(result)) result = persist->Load(platform::AnsiToWide(file).c_str(), STGM_READ);
  if (SUCCEEDED(result)) {
    PrintLink(link, file);
  } else {
    const std::string where = FaultIn(file);
    std::fprintf(stderr, "tavctl: %s: %s%s%s (0x%08X)\n", file, components::SmartLinkResultText(result),
                 where.empty() ? "" : ", ", where.c_str(), static_cast<unsigned>(result));
  }
  // Interfaces are released in reverse order before CoUninitialize balances the CoInitialize
  // above.
  if (persist) persist->Release();
  if (link) link->Release();
  CoUninitialize();
  return SUCCEEDED(result) ? 0 : 1;
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("smartlink", "the fields of a smart-link file (.qsl, .qpl)", "show FILE",
               "tavctl smartlink show ~/.local/share/applications/tav-Sales/Editor.desktop", tavctl::RunSmartLink);
