// The console's HTTP face: which URL reaches which operation of the API, and the rules every
// request meets before it gets there.
//
//   - Every /api/ request carries the access token in the X-Tav-Token header (401 without it).
//     A header, unlike a cookie, is never sent by the browser on its own, so another site cannot
//     make the administrator's browser read or change anything; the page's files themselves hold
//     no data of the store and are served without it.
//   - Reads are GET; changes are POST only (405 otherwise), and all are refused (403) by a
//     read-only console.
//   - A request body is at most kMaxBodyBytes (413 beyond).
//   - Calls into the library are made one at a time.
#ifndef TAVCTL_SERVE_ROUTES_H_
#define TAVCTL_SERVE_ROUTES_H_

#include <httplib.h>

#include <mutex>
#include <string>

#include "serve/console_api.h"
#include "serve/static_page.h"

namespace tavctl::serve {

constexpr size_t kMaxBodyBytes = 64 * 1024;
constexpr const char kTokenHeader[] = "X-Tav-Token";

// Sets up `server` to answer with `api` (its calls serialised by `mutex`) and `page`, all of which
// outlive the server, for requests that carry `token`.
void AddConsoleRoutes(httplib::Server* server, ConsoleApi* api, std::mutex* mutex, const StaticPage* page,
                      const std::string& token, bool read_only);

}  // namespace tavctl::serve

#endif  // TAVCTL_SERVE_ROUTES_H_
