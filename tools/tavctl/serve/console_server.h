// `tavctl serve`: the web console over one store, until it is stopped (SIGINT or SIGTERM).
#ifndef TAVCTL_SERVE_CONSOLE_SERVER_H_
#define TAVCTL_SERVE_CONSOLE_SERVER_H_

#include <string>

namespace tavctl::serve {

struct ServeOptions {
  std::string store;                  // a store file or server URI
  std::string host = "127.0.0.1";     // the address to listen on
  int port = 8470;                    // 0: any free port
  bool read_only = false;
  std::string token_file;             // empty: a random token, printed
};

// Parses "HOST:PORT" ("[::1]:PORT" for an IPv6 address) into `options`; false when it is not one.
bool ParseListenAddress(const std::string& text, ServeOptions* options);

// Whether `host` is a loopback address or "localhost".
bool IsLoopback(const std::string& host);

// Opens the store, binds the address, prints the console's address (with the token when it made
// one) on one line of standard output, "tavctl serve: http://HOST:PORT/#token=TOKEN", and serves
// until SIGINT or SIGTERM. Returns the exit code: 0 after a stop, 1 when it could not start.
int RunConsoleServer(const ServeOptions& options);

}  // namespace tavctl::serve

#endif  // TAVCTL_SERVE_CONSOLE_SERVER_H_
