#include "serve/routes.h"

#include <cstdio>
#include <functional>

#include "serve/access_token.h"
#include "serve/config_edits.h"

namespace tavctl::serve {
namespace {

using nlohmann::json;
using httplib::Request;
using httplib::Response;

constexpr char kId[] = R"((\d{1,10}))";
const std::string kConfig = std::string("/api/configs/") + kId;

// The page may run only its own script and styles, and show images it made itself.
constexpr char kPagePolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void Send(Response& res, const ApiReply& reply) {
  res.status = reply.status;
  if (!reply.download_name.empty()) {
    res.set_header("Content-Disposition", "attachment; filename=\"" + reply.download_name + "\"");
  }
  res.set_content(reply.body, reply.content_type.c_str());
}

// The Id in match `n`, or false when it is larger than an Id can be.
bool IdAt(const Request& req, size_t n, DWORD* id) {
  const unsigned long long value = std::stoull(req.matches[n].str());
  if (value > 0xFFFFFFFEull) return false;
  *id = static_cast<DWORD>(value);
  return true;
}

class Router {
 public:
  Router(httplib::Server* server, ConsoleApi* api, std::mutex* mutex) : server_(server), api_(api), mutex_(mutex) {}

  // A GET route whose handler is given the request's Ids (matches 1 and 2).
  void Read(const std::string& pattern, std::function<ApiReply(const Request&, DWORD, DWORD)> call) {
    // The handlers outlive the router: they hold what they use themselves.
    server_->Get(pattern, [mutex = mutex_, call](const Request& req, Response& res) {
      DWORD first = 0, second = 0;
      if ((req.matches.size() > 1 && !IdAt(req, 1, &first)) || (req.matches.size() > 2 && !IdAt(req, 2, &second))) {
        return Send(res, ApiReply::Error(404, "no such Id"));
      }
      std::lock_guard<std::mutex> hold(*mutex);
      Send(res, call(req, first, second));
    });
  }

  void Changes() {
    const std::string pattern = kConfig + "/([a-z-]+)";
    server_->Post(pattern, [api = api_, mutex = mutex_](const Request& req, Response& res) {
      DWORD config = 0;
      if (!IdAt(req, 1, &config)) return Send(res, ApiReply::Error(404, "no such Id"));
      const json request = json::parse(req.body, nullptr, false);
      if (request.is_discarded()) return Send(res, ApiReply::Error(400, "the request body is not JSON"));
      std::lock_guard<std::mutex> hold(*mutex);
      const ApiReply reply = api->Change(config, req.matches[2].str(), request);
      // Each change made is written to the server's output too, so that its log keeps them.
      if (reply.status == 200) {
        const json done = json::parse(reply.body, nullptr, false);
        std::printf("tavctl serve: configuration %u: %s\n", config, done.value("text", "").c_str());
        std::fflush(stdout);
      }
      Send(res, reply);
    });
    // A change asked for with GET: refused, so that no link or image can change anything.
    server_->Get(pattern, [](const Request& req, Response& res) {
      const std::string action = req.matches[2].str();
      if (!IsConfigEdit(action)) return Send(res, ApiReply::Error(404, "there is nothing at " + req.path));
      res.set_header("Allow", "POST");
      Send(res, ApiReply::Error(405, "'" + action + "' changes the store: it needs a POST request"));
    });
  }

 private:
  httplib::Server* server_;
  ConsoleApi* api_;
  std::mutex* mutex_;
};

bool IsApi(const Request& req) { return req.path.rfind("/api/", 0) == 0; }

}  // namespace

void AddConsoleRoutes(httplib::Server* server, ConsoleApi* api, std::mutex* mutex, const StaticPage* page,
                      const std::string& token, bool read_only) {
  server->set_payload_max_length(kMaxBodyBytes);

  server->set_pre_routing_handler([token, read_only](const Request& req, Response& res) {
    if (!IsApi(req)) return httplib::Server::HandlerResponse::Unhandled;
    if (!TokensMatch(token, req.get_header_value(kTokenHeader))) {
      Send(res, ApiReply::Error(401, std::string("this request needs the console's access token in the ") +
                                         kTokenHeader + " header"));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "GET" && req.method != "POST") {
      res.set_header("Allow", "GET, POST");
      Send(res, ApiReply::Error(405, "the console answers GET (to read) and POST (to change) only"));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "POST" && read_only) {
      Send(res, ApiReply::Error(403, "this console is read-only: nothing can be changed"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server->set_post_routing_handler([](const Request& req, Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Cache-Control", "no-store");
    if (res.get_header_value("Content-Type").rfind("text/html", 0) == 0) {
      res.set_header("Content-Security-Policy", kPagePolicy);
    }
  });

  server->set_error_handler([](const Request& req, Response& res) {
    if (!res.body.empty()) return;
    std::string message = "request refused (HTTP " + std::to_string(res.status) + ")";
    if (res.status == 404) message = "there is nothing at " + req.path;
    if (res.status == 413) message = "the request body is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
    Send(res, ApiReply::Error(res.status, message));
  });

  for (const std::string& path : page->Paths()) {
    const PageFile* file = page->Find(path);
    server->Get(path, [file](const Request&, Response& res) { res.set_content(file->body, file->content_type.c_str()); });
  }

  Router router(server, api, mutex);
  router.Read("/api/info", [api](const Request&, DWORD, DWORD) { return api->Info(); });
  router.Read("/api/configs", [api](const Request&, DWORD, DWORD) { return api->Configurations(); });
  router.Read(kConfig + "/tree", [api](const Request&, DWORD config, DWORD) { return api->Tree(config); });
  router.Read(kConfig + "/policies", [api](const Request&, DWORD config, DWORD) { return api->Policies(config); });
  router.Read(kConfig + "/nodes/" + kId,
              [api](const Request&, DWORD config, DWORD node) { return api->Node(config, node); });
  router.Read(kConfig + "/nodes/" + kId + "/list",
              [api](const Request&, DWORD config, DWORD group) { return api->GroupList(config, group); });
  router.Read(kConfig + "/images/" + kId + R"(\.png)", [api](const Request& req, DWORD config, DWORD index) {
    return api->Image(config, static_cast<int>(index), req.get_param_value("size") != "large");
  });
  router.Read(kConfig + "/report", [api](const Request& req, DWORD config, DWORD) {
    return api->Report(config, req.get_param_value("download") == "1");
  });
  router.Read(kConfig + "/preview", [api](const Request& req, DWORD config, DWORD) {
    if (!req.has_param("user") || req.get_param_value("user").empty()) {
      return ApiReply::Error(400, "say for which user: ?user=NAME");
    }
    return api->Preview(config, req.get_param_value("user"));
  });
  router.Changes();
}

}  // namespace tavctl::serve
