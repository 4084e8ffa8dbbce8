// tavctl serve [--store FILE] [--listen HOST:PORT] [--read-only] [--token-file FILE]: the web
// administration console over a store (serve/console_server.h).
#include <vector>

#include "command.h"
#include "options.h"
#include "serve/console_server.h"

namespace tavctl {
namespace {

// --listen and --token-file take a value; --read-only is a bare flag.
constexpr Option kListenOption{"--listen", true};
constexpr Option kReadOnlyOption{"--read-only", false};
constexpr Option kTokenFileOption{"--token-file", true};

int RunServe(const std::vector<const char*>& args) {
  Arguments arguments;
  if (!arguments.Parse(args, {kStoreOption, kListenOption, kReadOnlyOption, kTokenFileOption})) {
    return UsageError("serve", arguments.Error());
  }
  // Every setting comes from options, so any bare word is refused, and the first one is named.
  if (!arguments.Words().empty()) return UsageError("serve", std::string("unexpected '") + arguments.Words()[0] + "'");
  serve::ServeOptions options;
  options.store = arguments.Store();
  options.read_only = arguments.Has("--read-only");
  options.token_file = arguments.Value("--token-file", "");
  const char* listen = arguments.Value("--listen");
  // Without --listen, options keeps the listen address ServeOptions starts with.
  if (listen && !serve::ParseListenAddress(listen, &options)) {
    return UsageError("serve", std::string("'") + listen + "' is not HOST:PORT");
  }
  // The exit code is whatever the console server returns.
  return serve::RunConsoleServer(options);
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("serve", "the web administration console over a store, until Ctrl-C",
               "[--store FILE] [--listen HOST:PORT] [--read-only] [--token-file FILE]",
               "tavctl serve --store /srv/tav/DESKTOPS.TAV\n"
               "tavctl serve --listen 127.0.0.1:0 --read-only\n"
               "tavctl serve --token-file ~/.config/tav/console-token",
               tavctl::RunServe);
