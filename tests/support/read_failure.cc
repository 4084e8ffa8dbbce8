#include "support/read_failure.h"

#include <utility>

#include "engine/backend_for_path.h"
#include "engine/forwarding_backend.h"
#include "tavobj/engine/status.h"

namespace test {

namespace {

class FailingRun : public engine::RowRun {
 public:
  FailingRun(std::unique_ptr<engine::RowRun> target, std::shared_ptr<ReadFailure::Plan> plan)
      : target_(std::move(target)), plan_(std::move(plan)) {}

  WORD Start(const engine::RunRequest& request) override {
    index_ = request.index;
    return target_->Start(request);
  }
  WORD Next(const engine::Row** row) override {
    ReadFailure::Plan& plan = *plan_;
    if (index_ != plan.index || plan.happened) return target_->Next(row);
    if (plan.rows_left == 0) {
      plan.happened = true;
      return plan.status;
    }
    const WORD status = target_->Next(row);
    if (status == kZdbOk) --plan.rows_left;
    return status;
  }
  void Stop() override { target_->Stop(); }

 private:
  std::unique_ptr<engine::RowRun> target_;
  std::shared_ptr<ReadFailure::Plan> plan_;
  DWORD index_ = 0;
};

class FailingBackend : public engine::ForwardingBackend {
 public:
  FailingBackend(std::unique_ptr<engine::Backend> target, std::shared_ptr<ReadFailure::Plan> plan)
      : ForwardingBackend(std::move(target)), plan_(std::move(plan)) {}

  std::unique_ptr<engine::RowRun> NewRun() override {
    return std::make_unique<FailingRun>(ForwardingBackend::NewRun(), plan_);
  }

 private:
  std::shared_ptr<ReadFailure::Plan> plan_;
};

}  // namespace

ReadFailure::ReadFailure(DWORD index, int rows_before, WORD status)
    : plan_(std::make_shared<Plan>(Plan{index, rows_before, status})) {
  engine::SetBackendDecorator([plan = plan_](std::unique_ptr<engine::Backend> backend) {
    return std::make_unique<FailingBackend>(std::move(backend), plan);
  });
}

ReadFailure::~ReadFailure() { engine::SetBackendDecorator({}); }

bool ReadFailure::happened() const { return plan_->happened; }

}  // namespace test
