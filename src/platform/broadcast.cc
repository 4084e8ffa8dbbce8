#include "tavobj/platform/broadcast.h"

#include <mutex>
#include <vector>

namespace {

struct Receiver {
  int id;
  BroadcastReceiver receiver;
  void* context;
};

std::mutex receivers_mutex;
std::vector<Receiver> receivers;
int last_id = 0;

}  // namespace

int AddBroadcastReceiver(BroadcastReceiver receiver, void* context) {
  std::lock_guard<std::mutex> lock(receivers_mutex);
  receivers.push_back(Receiver{++last_id, receiver, context});
  return last_id;
}

void RemoveBroadcastReceiver(int id) {
  std::lock_guard<std::mutex> lock(receivers_mutex);
  std::erase_if(receivers, [id](const Receiver& entry) { return entry.id == id; });
}

LRESULT BroadcastMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  std::vector<Receiver> current;
  {
    // Receivers run without the lock, so that they may add or remove receivers.
    std::lock_guard<std::mutex> lock(receivers_mutex);
    current = receivers;
  }
  for (const Receiver& entry : current) {
    if (entry.receiver) entry.receiver(message, wparam, lparam, entry.context);
  }
  return 0;
}
