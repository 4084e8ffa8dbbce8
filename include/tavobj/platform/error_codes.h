// Result codes of the platform's calls, with the values the desktop platform gives them.
// Services report them as LONG (the registry, file copy) or through GetLastError-style fields.
#ifndef TAVOBJ_PLATFORM_ERROR_CODES_H_
#define TAVOBJ_PLATFORM_ERROR_CODES_H_

#include "tavobj/platform/types.h"

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_BAD_NETPATH = 53;            // the share's folder cannot be reached
constexpr LONG ERROR_BAD_DEV_TYPE = 66;
constexpr LONG ERROR_BAD_NET_NAME = 67;           // no such share
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_BUSY = 170;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_BAD_EXE_FORMAT = 193;         // not a program this platform can run
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_DIRECTORY = 267;             // not a folder
constexpr LONG ERROR_BADDB = 1009;                // the hive file is damaged
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;   // the hive file could not be read or written
constexpr LONG ERROR_NOT_REGISTRY_FILE = 1017;    // the file is not a hive
constexpr LONG ERROR_KEY_DELETED = 1018;          // the handle's key was deleted
constexpr LONG ERROR_BAD_DEVICE = 1200;
constexpr LONG ERROR_TIMEOUT = 1460;

// Maps an errno value to the nearest result code (ERROR_WRITE_FAULT when none is near).
LONG ErrorCodeFromErrno(int error_number);

#endif  // TAVOBJ_PLATFORM_ERROR_CODES_H_
