// MessageQueue: the calling thread's window messages, as far as the library pumps them while it
// waits (Tav_Sleep).
//
// The library has no windows of its own. A host with windows installs, on each thread that runs
// them, an implementation over its own event loop; a thread without one has no messages, and a
// wait there simply sleeps. PostedMessageQueue is a complete queue for hosts without a windowing
// system (tavctl, tests): other threads post into it, and the owning thread dispatches.
#ifndef TAVOBJ_PLATFORM_MESSAGE_QUEUE_H_
#define TAVOBJ_PLATFORM_MESSAGE_QUEUE_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "tavobj/platform/types.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

class MessageQueue {
 public:
  virtual ~MessageQueue() = default;

  // Takes the next waiting message (any window, any message) off the queue into *msg; false when
  // none is waiting. Never blocks.
  virtual bool PeekMessage(MSG* msg) { return false; }
  // Blocks until a message is waiting or `milliseconds` have passed; true when one is waiting.
  // The default sleeps for the whole time and reports none.
  virtual bool WaitMessage(DWORD milliseconds);
  virtual void TranslateMessage(const MSG& msg) {}
  virtual void DispatchMessage(const MSG& msg) {}

  // The queue installed for the calling thread (never null: the empty default when none).
  static MessageQueue* Current();
  // Installs `queue` (not owned; null restores the default) for the calling thread only.
  static void Install(MessageQueue* queue);
};

// A thread-safe queue of posted messages, dispatched to a handler on the thread that pumps it.
class PostedMessageQueue : public MessageQueue {
 public:
  using Handler = std::function<void(const MSG&)>;

  explicit PostedMessageQueue(Handler handler) : handler_(std::move(handler)) {}

  // May be called from any thread.
  void Post(const MSG& msg);

  bool PeekMessage(MSG* msg) override;
  bool WaitMessage(DWORD milliseconds) override;
  void DispatchMessage(const MSG& msg) override;

 private:
  Handler handler_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<MSG> messages_;
};

#endif  // TAVOBJ_PLATFORM_MESSAGE_QUEUE_H_
