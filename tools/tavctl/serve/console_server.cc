/*
 * Runs the console as a local HTTP server: it gets an access token, loads the page, opens the
 * store, binds the listening address, and then serves until SIGINT or SIGTERM arrives or the
 * server stops. ParseListenAddress and IsLoopback check the address given on the command line. One
 * ConsoleApi and one mutex are handed to the routes, which share them across the server's threads.
 * The stop signals are blocked before any thread starts, and a dedicated thread waits for them.
 */
#include "serve/console_server.h"

#include <arpa/inet.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "config_store.h"
#include "serve/access_token.h"
#include "serve/console_api.h"
#include "serve/routes.h"
#include "serve/static_page.h"
#include "tavobj/engine/store_path.h"

namespace tavctl::serve {

namespace {

constexpr char kCommand[] = "serve";

int Fail(const std::string& why) {
  std::fprintf(stderr, "tavctl serve: %s\n", why.c_str());
  return 1;
}

}  // namespace

bool ParseListenAddress(const std::string& text, ServeOptions* options) {
  const size_t colon = text.rfind(':');
  // The last colon splits host from port, so "[::1]:8080" gives host "::1" and port 8080; ":8080"
  // and "host:" are refused.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  const std::string port = text.substr(colon + 1);
  // At most five digits keep stoi from overflowing; "99999" passes this test but not the range
  // check below. Port 0 is accepted and means any free port.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  const int number = std::stoi(port);
  if (number > 65535 || host.empty()) return false;
  options->host = host;
  options->port = number;
  return true;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr address;
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

int RunConsoleServer(const ServeOptions& options) {
  std::string token, error;
  // Without a token file a new token is made and shown in the printed address; a token read from a
  // file is never printed.
  const bool token_made = options.token_file.empty();
  if (token_made ? !MakeAccessToken(&token, &error) : !ReadAccessToken(options.token_file, &token, &error)) {
    return Fail(error);
  }
  StaticPage page;
  if (!page.Load(&error)) return Fail(error);
  CTavDatabase database;
  if (!OpenConfigStore(kCommand, options.store, options.read_only ? StoreAccess::kRead : StoreAccess::kWrite,
                       &database)) {
    return 1;
  }
  if (!IsLoopback(options.host)) {
    std::fprintf(stderr,
                 "tavctl serve: warning: %s is not a loopback address; the console speaks plain HTTP, so the "
                 "token and the store's contents cross the network unencrypted\n",
                 options.host.c_str());
  }

  // A browser that goes away in the middle of an answer must not end the server.
  ::signal(SIGPIPE, SIG_IGN);
  // SIGINT and SIGTERM are taken by a thread of their own, which stops the server; every thread
  // started after this inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  ConsoleApi api(&database, ZdbStorePathForDisplay(options.store.c_str()), options.read_only);
  std::mutex library;
  httplib::Server server;
  AddConsoleRoutes(&server, &api, &library, &page, token, options.read_only);
  int port = options.port;
  if (port == 0) {
    // Returns the port the system chose, or a value of 0 or below on failure.
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port <= 0) return Fail("cannot listen on " + options.host + ":" + std::to_string(options.port));

  // An IPv6 host holds colons and must be bracketed in the printed address.
  const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  std::printf("tavctl serve: http://%s:%d/%s\n", host.c_str(), port, token_made ? ("#token=" + token).c_str() : "");
  std::printf("tavctl serve: store %s%s; stop with Ctrl-C\n", ZdbStorePathForDisplay(options.store.c_str()).c_str(),
              options.read_only ? " (read-only)" : "");
  std::fflush(stdout);

  std::atomic<bool> ended{false}, signalled{false};
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    // Set when the server ended by itself, so the wake-up signal sent below does not call stop a
    // second time.
    if (ended) return;
    signalled = true;
    server.stop();
  });
  const bool served = server.listen_after_bind();
  // Wake the waiting thread when the server ended for another reason than a signal.
  ended = true;
  // The stopper may still be blocked in sigwait; sending SIGTERM to it wakes it so join can
  // return.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  // A stop by signal counts as success even though listening returned false.
  return served || signalled ? 0 : 1;
}

}  // namespace tavctl::serve
