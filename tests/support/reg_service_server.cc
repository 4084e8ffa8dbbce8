#include "support/reg_service_server.h"

#include <signal.h>

#include <cstdlib>
#include <vector>

namespace test {

bool RegServiceServer::Start(const std::string& root, const std::string& option) {
  Stop();
  std::vector<std::string> args;
  if (!option.empty()) args.push_back(option);
  // The server finds its platform root in its environment, as an installed service would.
  const char* previous = std::getenv("TAVOBJ_ROOT");
  std::string saved = previous ? previous : "";
  ::setenv("TAVOBJ_ROOT", root.c_str(), 1);
  program_ = std::make_unique<ChildProgram>("reg_service", args);
  if (previous) {
    ::setenv("TAVOBJ_ROOT", saved.c_str(), 1);
  } else {
    ::unsetenv("TAVOBJ_ROOT");
  }
  // The server prints "ready" once its objects exist.
  if (program_->started() && program_->ReadLine(10000) == "ready") return true;
  Stop();
  return false;
}

void RegServiceServer::Stop() {
  if (!program_) return;
  program_->Kill(SIGTERM);
  program_->Wait();
  program_.reset();
}

}  // namespace test
