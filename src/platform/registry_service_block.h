// The configuration service's shared block and its handshake, as the server process sees them.
//
// A privileged server process creates three objects (platform/shared_memory.h names them):
//   SharedObjectName("ZADODO_DarAdo")     shared memory of exactly sizeof(RegServiceBlock) bytes
//   SharedObjectName("TAVSRV_EventSend")  a semaphore the caller posts when a request is ready
//   SharedObjectName("TAVSRV_EventAck")   a semaphore the server posts when the reply is ready
// The service is present exactly when all three exist. Callers open them and never create them,
// and only when the service made them (RegServiceMaker): otherwise they send nothing and keep
// their local result.
//
// One request at a time: a caller takes the exclusive lock of the shared memory object (flock on
// its descriptor, released by the kernel if the caller dies), fills the request, drops any stale
// acknowledgement, unmaps the block, posts the send event and waits for the acknowledge event,
// then maps the block again, reads the reply and releases the lock. The server needs no lock: it
// touches the block only between a send and its acknowledgement. Both waits are bounded
// (RegServiceWaits). A caller whose reply does not come in time keeps the lock for the rest of its
// life, so that a late reply can never be taken for another caller's; other callers then find the
// service busy and keep their local result.
//
// All integers are 32-bit little-endian; texts are zero-terminated within their fields. A reader
// of the block checks every size and count against the field that holds it before using it.
#ifndef TAVOBJ_PLATFORM_REGISTRY_SERVICE_BLOCK_H_
#define TAVOBJ_PLATFORM_REGISTRY_SERVICE_BLOCK_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/shared_memory.h"

namespace platform {

struct RegServiceBlock {
  std::uint32_t operation;   // a RegServiceOperation
  std::int32_t result;       // written by the server: 0 or a platform result code
  std::uint32_t parameter1;  // system-parameter value, or the message's first parameter
  std::uint32_t parameter2;  // the message's second parameter (the update flags of operation 9)
  std::uint32_t action;      // system-parameter action, or the message number
  std::uint32_t root_key;    // a predefined root as its 32-bit value
  char key_path[2308];       // key path, or the source file of a copy
  std::uint32_t type;        // value type, or index; a count in replies
  char value_name[2048];     // value name, or the destination file of a copy
  std::uint32_t size;        // data size, or capacity; a count in replies
  unsigned char data[32768];
};

static_assert(std::endian::native == std::endian::little, "the block's integers are little-endian");
static_assert(offsetof(RegServiceBlock, result) == 4);
static_assert(offsetof(RegServiceBlock, parameter1) == 8);
static_assert(offsetof(RegServiceBlock, parameter2) == 12);
static_assert(offsetof(RegServiceBlock, action) == 16);
static_assert(offsetof(RegServiceBlock, root_key) == 20);
static_assert(offsetof(RegServiceBlock, key_path) == 24);
static_assert(offsetof(RegServiceBlock, type) == 2332);
static_assert(offsetof(RegServiceBlock, value_name) == 2336);
static_assert(offsetof(RegServiceBlock, size) == 4384);
static_assert(offsetof(RegServiceBlock, data) == 4388);
static_assert(sizeof(RegServiceBlock) == 37156, "the block is 0x9124 bytes");

enum RegServiceOperation : std::uint32_t {
  kRegServiceCreateKey = 0,
  kRegServiceSetValue = 1,
  kRegServiceEnumKey = 2,
  kRegServiceEnumValue = 3,
  kRegServiceQueryValue = 4,
  kRegServiceQueryInfo = 5,
  kRegServiceDeleteKey = 7,
  kRegServiceDeleteValue = 8,
  kRegServiceSystemParameters = 9,
  kRegServiceBroadcast = 10,
  kRegServiceCopyFile = 11,
};

// Who may serve, from the platform's settings file, <root>/platform.ini (platform/settings.h):
//   [Service]
//   Account=tavsrv      the user the service runs as (besides root), by name
//   Group=tavusers      the group whose members may use the service, by name
// The service makes its objects owned by root or that account, readable and writable by their
// owner, and by that group when there is one; a caller who is not root must belong to the group.
// A name that is missing or not known to the system trusts nobody but root.
ObjectMaker RegServiceMaker();

// The base names of the three objects.
constexpr const char kRegServiceBlockName[] = "ZADODO_DarAdo";
constexpr const char kRegServiceSendName[] = "TAVSRV_EventSend";
constexpr const char kRegServiceAckName[] = "TAVSRV_EventAck";

// Copies `text` (null: empty) with its terminating zero into a field of `N` bytes. False, and the
// field untouched, when it does not fit: a cut key path or file name would name something else.
template <size_t N>
bool PutBlockText(char (&field)[N], const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length + 1 > N) return false;
  if (length) std::memcpy(field, text, length);
  field[length] = '\0';
  return true;
}

// The length of the zero-terminated text in a field of `N` bytes, never reading past the field.
template <size_t N>
size_t BlockTextLength(const char (&field)[N]) {
  const void* end = std::memchr(field, 0, N);
  return end ? static_cast<size_t>(static_cast<const char*>(end) - field) : N;
}

// How long a caller waits for the block's lock and for the server's reply, in milliseconds.
struct RegServiceWaitLimits {
  int lock_ms = 10000;
  int reply_ms = 30000;
};
RegServiceWaitLimits RegServiceWaits();
// Tests shorten the waits to see a silent server time out.
void SetRegServiceWaits(const RegServiceWaitLimits& limits);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_REGISTRY_SERVICE_BLOCK_H_
