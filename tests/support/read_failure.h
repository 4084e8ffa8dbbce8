// A read that fails once, for the failure paths of the store layer and the model: while a
// ReadFailure lives, every store opened wraps its backend so that the runs of rows in the order of
// one index give `rows_before` rows in all and then fail once with `status`; every other read, and
// every read after that one, goes through. Open the store after making the ReadFailure.
#ifndef TAVOBJ_TESTS_SUPPORT_READ_FAILURE_H_
#define TAVOBJ_TESTS_SUPPORT_READ_FAILURE_H_

#include <memory>

#include "tavobj/platform/types.h"

namespace test {

class ReadFailure {
 public:
  ReadFailure(DWORD index, int rows_before, WORD status);
  ~ReadFailure();
  ReadFailure(const ReadFailure&) = delete;
  ReadFailure& operator=(const ReadFailure&) = delete;

  // True once the read has failed.
  bool happened() const;

  struct Plan {
    DWORD index;
    int rows_left;
    WORD status;
    bool happened = false;
  };

 private:
  std::shared_ptr<Plan> plan_;
};

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_READ_FAILURE_H_
