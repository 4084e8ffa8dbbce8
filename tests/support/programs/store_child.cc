// A second process on a store file, for the engine's lock and crash tests. Commands (one per run):
//   hold-write PATH MS            take the write lock, print "locked", hold it MS ms, unlock
//   try-lock PATH TIMEOUT_MS      print the status of one write lock attempt with that timeout
//   write-batches PATH B N        B times: write lock, add N "People" records of Group b, unlock
//   crash-mid-write PATH N        write lock, add N records, rewrite and delete some, print
//                                 "written", then wait to be killed
//   hold-exclusive PATH MS        open with the exclusive option, print "open", hold MS ms
//   try-open PATH                 print the status of a plain open (ZDBInitError or 0)
// Records use the sample "People" table: field 0 Id, 1 Group, 2 Name.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tavobj/engine/zeldb.h"

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void SayStatus(WORD status) {
  std::printf("%u\n", status);
  std::fflush(stdout);
}

BYTE* Buffer(ZELDB* cursor, DWORD field) {
  tagSCHMFLDREC record;
  if (SchmGetFieldInfo(cursor, field, &record, kSchmFieldRecordSize) != kZdbOk) std::exit(3);
  return record.lpField->lpBuffer;
}

WORD AddPerson(ZELDB* cursor, DWORD id, DWORD group) {
  std::memcpy(Buffer(cursor, 0), &id, 4);
  std::memcpy(Buffer(cursor, 1), &group, 4);
  std::snprintf(reinterpret_cast<char*>(Buffer(cursor, 2)), 261, "person %u", id);
  return ZDBRecordAdd(cursor);
}

ZELDB* OpenOrDie(const char* path) {
  ZELDB* handle = ZDBInit(0, path, 0, kZdbInterfaceVersion);
  if (!handle) std::exit(2);
  if (SchmSetCurrentTbl(handle, "People", 0) != kZdbOk) std::exit(3);
  return handle;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::string command = argv[1];
  const char* path = argv[2];
  const long arg = argc > 3 ? std::atol(argv[3]) : 0;
  const long arg2 = argc > 4 ? std::atol(argv[4]) : 0;

  if (command == "try-open") {
    ZELDB* handle = ZDBInit(0, path, 0, kZdbInterfaceVersion);
    SayStatus(handle ? kZdbOk : ZDBInitError());
    if (handle) ZDBDone(handle);
    return 0;
  }
  if (command == "hold-exclusive") {
    ZELDB* handle = ZDBInit(0, path, kZdbOpenExclusive, kZdbInterfaceVersion);
    if (!handle) return 2;
    Say("open");
    usleep(static_cast<useconds_t>(arg) * 1000);
    ZDBDone(handle);
    return 0;
  }

  ZELDB* handle = OpenOrDie(path);
  if (command == "hold-write") {
    if (ZDBFileLock(handle) != kZdbOk) return 4;
    Say("locked");
    usleep(static_cast<useconds_t>(arg) * 1000);
    if (ZDBFileUnlock(handle) != kZdbOk) return 5;
  } else if (command == "try-lock") {
    ZDBSetLockTimeout(handle, static_cast<DWORD>(arg));
    WORD status = ZDBFileLock(handle);
    SayStatus(status);
    if (status == kZdbOk) ZDBFileUnlock(handle);
  } else if (command == "write-batches") {
    for (long batch = 1; batch <= arg; ++batch) {
      if (ZDBFileLock(handle) != kZdbOk) return 4;
      for (long i = 0; i < arg2; ++i) {
        if (AddPerson(handle, ZDBUniqueIDGet(handle), static_cast<DWORD>(batch)) != kZdbOk) return 6;
      }
      if (ZDBFileUnlock(handle) != kZdbOk) return 5;
    }
    Say("done");
  } else if (command == "crash-mid-write") {
    if (ZDBFileLock(handle) != kZdbOk) return 4;
    for (long i = 0; i < arg; ++i) {
      if (AddPerson(handle, ZDBUniqueIDGet(handle), 999) != kZdbOk) return 6;
    }
    // Rewrite and delete records that were there before the lock.
    if (ZDBRecordSkip(handle, 1, kZdbSkipFirst) == kZdbOk) {
      std::strcpy(reinterpret_cast<char*>(Buffer(handle, 2)), "rewritten");
      if (ZDBRecordUpdate(handle) != kZdbOk) return 7;
      if (ZDBRecordSkip(handle, 1, kZdbSkipNext) == kZdbOk && ZDBRecordDelete(handle) != kZdbOk) return 8;
    }
    Say("written");
    for (;;) pause();
  } else {
    return 64;
  }
  ZDBDone(handle);
  return 0;
}
