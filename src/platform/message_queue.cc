#include "tavobj/platform/message_queue.h"

#include <chrono>
#include <thread>

namespace {

MessageQueue empty_queue;
thread_local MessageQueue* installed_queue = nullptr;

}  // namespace

bool MessageQueue::WaitMessage(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return false;
}

MessageQueue* MessageQueue::Current() { return installed_queue ? installed_queue : &empty_queue; }

void MessageQueue::Install(MessageQueue* queue) { installed_queue = queue; }

void PostedMessageQueue::Post(const MSG& msg) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(msg);
  }
  posted_.notify_all();
}

bool PostedMessageQueue::PeekMessage(MSG* msg) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (messages_.empty()) return false;
  *msg = messages_.front();
  messages_.pop_front();
  return true;
}

bool PostedMessageQueue::WaitMessage(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return posted_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !messages_.empty(); });
}

void PostedMessageQueue::DispatchMessage(const MSG& msg) {
  if (handler_) handler_(msg);
}
