// The configuration service stand-in (tests/support/programs/reg_service.cc) as a child process.
#ifndef TAVOBJ_TESTS_SUPPORT_REG_SERVICE_SERVER_H_
#define TAVOBJ_TESTS_SUPPORT_REG_SERVICE_SERVER_H_

#include <memory>
#include <string>

#include "support/child_program.h"

namespace test {

class RegServiceServer {
 public:
  RegServiceServer() = default;
  ~RegServiceServer() { Stop(); }
  RegServiceServer(const RegServiceServer&) = delete;
  RegServiceServer& operator=(const RegServiceServer&) = delete;

  // Starts the server for the platform root `root` with the program's option (empty, "--silent" or
  // "--oversize") and waits until its objects exist. False when it did not come up.
  bool Start(const std::string& root, const std::string& option = "");
  // Stops it and waits for it to end; the service's objects are gone afterwards.
  void Stop();

 private:
  std::unique_ptr<ChildProgram> program_;
};

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_REG_SERVICE_SERVER_H_
